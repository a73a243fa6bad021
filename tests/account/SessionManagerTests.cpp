#include "BackendTestFixture.h"
#include "account/SupabaseSessionManager.h"
#include "platform/foundation/Json.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {
class SessionManagerTest : public BackendTest
{
protected:
    Json sessionRows() { return standin.rows(QStringLiteral("sessions")); }
    // Ids are compared case-insensitively, so the stored form may differ in case from sessionId().
    // Returns null Json when no row matches.
    Json rowFor(const QString& id)
    {
        for (const auto& r : sessionRows())
            if (QString::fromStdString(r["id"].get<std::string>()).compare(id, Qt::CaseInsensitive) == 0)
                return r;
        return Json();
    }
};
} // namespace

TEST_F(SessionManagerTest, SessionRowIsWrittenMergedAfterEachDictationAndAtTheEnd)
{
    startAliceSession();
    const QString id = session->sessionId();
    Json row = rowFor(id);
    ASSERT_FALSE(row.is_null()) << "the first row is written by the start-up sequence";
    EXPECT_EQ(row["transcript_count"], 0);
    EXPECT_EQ(row["app_version"], "1.2.3");
    // Lowered to match the lowercase constant.
    EXPECT_EQ(QString::fromStdString(row["user_id"].get<std::string>()).toLower(), aliceId);
    EXPECT_EQ(QString::fromStdString(row["device_id"].get<std::string>()), session->deviceId());
    EXPECT_TRUE(row["start_time"].is_string());

    for (int i = 0; i < 3; ++i)
        session->recordTranscriptInSession();
    // Each dictation triggers an asynchronous write, so the test pumps until the row shows 3.
    ASSERT_TRUE(pump([&] { return rowFor(id)["transcript_count"] == 3; }));
    int rowsOfSession = 0;
    for (const auto& r : sessionRows())
        rowsOfSession += r["user_id"] == aliceId.toStdString() ? 1 : 0;
    EXPECT_EQ(rowsOfSession, 1) << "every write merges into the session's one row";

    int userDataPosts = 0;
    QObject ctx;
    NotificationCenter::shared().addObserver(QString::fromLatin1(Notifications::UserDataDidChange), &ctx,
                                             [&](const QVariantMap&) { ++userDataPosts; });
    // Clearing the log leaves only endSession's requests, which must be exactly one POST.
    standin.clearLog();
    run(session->endSession());
    EXPECT_TRUE(log.contains(QStringLiteral("Ending session - Length: ")));
    // The local count resets to 0 while the stored row keeps the final 3.
    EXPECT_EQ(session->transcriptCount(), 0);
    EXPECT_FALSE(session->sessionStarted());
    EXPECT_FALSE(session->currentUser());
    EXPECT_EQ(userDataPosts, 1);
    EXPECT_EQ(requestCount(QStringLiteral("/rest/v1/sessions"), QStringLiteral("POST")), 1);
    row = rowFor(id);
    EXPECT_EQ(row["transcript_count"], 3) << "the last row keeps the session's count";
    EXPECT_TRUE(row["start_time"].is_string());
    EXPECT_FALSE(session->keeper().isLoopRunning()) << "the keeper stops with the session";
}

TEST_F(SessionManagerTest, RowWritesLandInTheOrderTheyWereMade)
{
    startAliceSession();
    const QString id = session->sessionId();
    session->recordTranscriptInSession(); // count 1: on its way
    session->recordTranscriptInSession(); // count 2: waits for it
    // Count 3 is made the moment the first write ends, before the waiting write has resumed.
    bool once = false;
    QObject ctx;
    // Count 3 is made on the first finish only. Expected requests: the start-up row plus counts 1,
    // 2 and 3 is 4.
    QObject::connect(session.get(), &SessionManager::sessionRowWritten, &ctx, [&] {
        if (!std::exchange(once, true)) session->recordTranscriptInSession();
    });
    ASSERT_TRUE(pump([&] { return requestCount(QStringLiteral("/rest/v1/sessions")) >= 4; }));
    // Extra event-loop turns let any stray write land before the final row is read.
    pump([] { return false; }, 1, 20);
    EXPECT_EQ(rowFor(id)["transcript_count"], 3) << "an older count must not overwrite a newer one";
}

TEST_F(SessionManagerTest, AFinishDeliveredTwiceBeforeTheWaitersRunResumesEachWriteOnce)
{
    startAliceSession();
    const QString id = session->sessionId();
    standin.clearLog();
    session->recordTranscriptInSession(); // on its way
    session->recordTranscriptInSession(); // both wait for it
    session->recordTranscriptInSession();
    // A second finish queued behind the first, before the event loop reaches the waiters.
    bool once = false;
    QObject ctx;
    QObject::connect(session.get(), &SessionManager::sessionRowWritten, &ctx, [&] {
        // Re-emitting the signal inside its own handler queues a second finish. The writes must
        // still go out exactly once each: three POSTs after clearLog.
        if (!std::exchange(once, true)) Q_EMIT session->sessionRowWritten();
    });
    ASSERT_TRUE(pump([&] { return requestCount(QStringLiteral("/rest/v1/sessions")) >= 3; }));
    pump([] { return false; }, 1, 20);
    EXPECT_EQ(requestCount(QStringLiteral("/rest/v1/sessions"), QStringLiteral("POST")), 3);
    EXPECT_EQ(rowFor(id)["transcript_count"], 3);
}

TEST_F(SessionManagerTest, EndWithoutRunningSessionDoesNothing)
{
    // Without startSession, ending logs nothing and sends nothing.
    run(session->endSession());
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(requestCount(QStringLiteral("/rest/v1/sessions")), 0);
}

TEST_F(SessionManagerTest, FailedSessionWriteIsLoggedAndTheSessionGoesOn)
{
    startAliceSession();
    // The row write fails, but the session stays started and the count still rises to 1.
    standin.setFault(fault(QStringLiteral("/rest/v1/sessions"), QStringLiteral("POST"), 500));
    session->recordTranscriptInSession();
    ASSERT_TRUE(pump([&] { return log.contains(QStringLiteral("Failed to upsert session log: ")); }));
    EXPECT_TRUE(session->sessionStarted());
    EXPECT_EQ(session->transcriptCount(), 1);
}

TEST_F(SessionManagerTest, DeviceIdentifierIsStoredOnceAndKeptAsGiven)
{
    // The first manager stores a generated UUID. A second manager over the same defaults reads it
    // back, and an empty version string becomes "Unknown".
    const QString first = session->deviceId();
    EXPECT_FALSE(QUuid(first).isNull());
    SessionManager again(*backend, *defaults, clock, analytics, reporter, QString());
    EXPECT_EQ(again.deviceId(), first);
    EXPECT_EQ(again.appVersion(), QStringLiteral("Unknown"));

    // A stored value that is not a UUID is used as it stands, not replaced.
    defaults->setValue(QStringLiteral("device_identifier"), QStringLiteral("not-a-uuid"));
    EXPECT_EQ(SessionManager(*backend, *defaults, clock, analytics, reporter, QString()).deviceId(),
              QStringLiteral("not-a-uuid"));
}

// The session's toasts show a turn later through the function set by then, and not at all once the
// session is gone.
TEST_F(SessionManagerTest, ToastsShowQueuedThroughTheLatestFunctionAndNotAfterTheSessionIsGone)
{
    QStringList shown;
    // The toast is queued before any function is set. It is delivered on the next event-loop turn
    // through the function set by then.
    session->showToast({QStringLiteral("Early"), QString(), ToastKind::info, 3.0});
    session->setToastFunction([&shown](const ToastRequest& t) { shown << t.title; });
    EXPECT_TRUE(shown.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Early")});

    session->showToast({QStringLiteral("Late"), QString(), ToastKind::error, 3.0});
    // Destroying the manager before that turn drops the pending "Late" toast.
    session.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Early")});
}
