// An app session's start-up sequence, its hourly version check and the team clean-up.
#include "AccountTestFixture.h"
#include "account/AppSessionTasks.h"
#include "account/AuthHelpers.h"
#include "account/LocalTranscripts.h"
#include "account/ReleaseNotesSink.h"
#include "preferences/AppFileManager.h"
#include "preferences/UserPreferences.h"

#include <QFile>

using namespace tarrow;
using namespace tarrow::test;

namespace {
// Transcripts dated around the clean-up's cut-off at the moment they are listed.
class FakeTranscripts final : public LocalTranscripts
{
public:
    explicit FakeTranscripts(Clock& clock) : m_clock(clock) {}
    // Computed from the virtual clock at each call. "at-cutoff" is exactly transcriptMaxAgeSecs
    // old, "just-older" is one millisecond older, "older" is three more days old, and "future"
    // lies an hour ahead. The tests expect only the two older than the cut-off to be deleted.
    std::vector<TranscriptItem> transcripts() const override
    {
        // Counted so that tests can tell whether a clean-up pass read the list at all.
        ++listed;
        const QDateTime now = m_clock.now();
        const QDateTime cutoff = now.addSecs(-AppSessionTasks::transcriptMaxAgeSecs);
        return {item("at-cutoff", cutoff), item("just-older", cutoff.addMSecs(-1)),
                item("older", cutoff.addDays(-3)), item("future", now.addSecs(3600))};
    }
    // Records the ids instead of deleting anything.
    void deleteTranscript(const QString& id) override { deleted << id; }
    bool isLoaded() const override { return loaded; }

    QStringList deleted;
    // When false, the clean-up must neither list nor delete, as with a store that is still
    // loading.
    bool loaded = true;
    // It is mutable because transcripts() is const.
    mutable int listed = 0;

private:
    static TranscriptItem item(const char* id, const QDateTime& date)
    {
        TranscriptItem t;
        t.id = QString::fromLatin1(id);
        t.date = date;
        return t;
    }
    Clock& m_clock;
};

// Stores the versions and the app version handed to it, and reports 1.0.0 as the last version
// seen.
class ReleaseNotes final : public ReleaseNotesSink
{
public:
    QString lastSeenVersion() const override { return QStringLiteral("1.0.0"); }
    void setChangelogEntries(std::vector<ChangelogEntry> entries, const QString& version) override
    {
        for (const auto& e : entries)
            versions << e.version;
        appVersion = version;
    }
    QStringList versions;
    QString appVersion;
};

class AppSessionTest : public AccountTest
{
protected:
    // Builds preferences and session tasks on a file manager rooted in the fixture's directory,
    // gives the tasks the fake transcripts, and counts each versionStateChanged.
    void SetUp() override
    {
        AccountTest::SetUp();
        files = std::make_unique<AppFileManager>(
            AppFileManager::Locations{dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")});
        prefs = std::make_unique<UserPreferences>(*files);
        session->setUserPreferences(prefs.get());
        tasks = std::make_unique<AppSessionTasks>(*session, *defaults);
        tasks->setLocalTranscripts(&transcripts);
        QObject::connect(session.get(), &SessionManager::versionStateChanged, &observerContext,
                         [this] { ++versionStates; });
    }

    // The start-up check and the hourly task's first check have both come back, so the task's
    // hour has started.
    void waitForFirstHourlyCheck(int before)
    {
        ASSERT_TRUE(pump([&] { return versionStates >= before + 2; }, 0));
    }

    void start(const QString& id)
    {
        session->startSession(QUuid(id));
        // Start-up counts as done once both the refresh loop and the clean-up task are running.
        ASSERT_TRUE(pump([&] { return session->keeper().isLoopRunning() && tasks->isCleanupRunning(); }));
    }

    // Alice's team, asking for the clean-up.
    void teamDeletesTranscripts()
    {
        // Overrides the team read so that auto_delete_transcripts is true and the other two flags
        // are false.
        auto f = fault(QStringLiteral("/rest/v1/teams"), QStringLiteral("GET"), 200);
        f.body = Json::array({{{"enforce_privacy_mode", false},
                               {"auto_delete_transcripts", true},
                               {"enforce_no_context", false}}});
        standin.setFault(f);
    }

    int versionChecks() { return requestCount(QStringLiteral("/rest/v1/app_versions")); }

    std::unique_ptr<AppFileManager> files;
    std::unique_ptr<UserPreferences> prefs;
    std::unique_ptr<AppSessionTasks> tasks;
    FakeTranscripts transcripts{clock};
    int versionStates = 0;
};
} // namespace

TEST_F(AppSessionTest, AliceSessionStartRunsTheStepsInOrderThenTheSessionTasks)
{
    // A release of last week, beside the fixture's older ones.
    const Json recent = {{"id", 9},
                         {"version", "v1.3.0"},
                         {"release_notes", "Faster"},
                         {"created_at", json::isoDateTime(clock.now().addDays(-7)).toStdString()},
                         {"status", "active"}};
    standin.seed(QStringLiteral("app_versions"), Json::array({recent}));
    ReleaseNotes notes;
    session->setReleaseNotesSink(&notes);
    signIn();
    standin.clearLog();
    start(aliceId);
    waitForFirstHourlyCheck(0);
    // The team check's three requests, which appear twice in the expected order.
    const QStringList team = {"POST /rest/v1/rpc/is_user_active_team_member", "GET /rest/v1/team_members",
                              "GET /rest/v1/teams"};
    QStringList expected = {"GET /rest/v1/users"};
    expected << team << "GET /rest/v1/app_versions"
             << "GET /rest/v1/announcements" << team << "GET /rest/v1/app_versions" // release notes
             << "POST /rest/v1/sessions"                                            // the first row
             << "GET /rest/v1/app_versions"; // the hourly check's first run
    // Waits for at least as many lines as expected, then compares the whole list, so extra or
    // reordered requests fail.
    ASSERT_TRUE(pump([&] { return requestLines().size() >= expected.size(); }, 0));
    EXPECT_EQ(requestLines(), expected);
    EXPECT_EQ(lastBody(QStringLiteral("/rest/v1/sessions"), "POST")["transcript_count"], 0);

    // What the session start leaves: the user, her team policy saved, version and announcement.
    EXPECT_EQ(session->currentUser()->firstName, QStringLiteral("Alice"));
    EXPECT_EQ(session->teamId(), QUuid(teamArchers));
    QFile file(prefs->preferencesURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json saved = Json::parse(file.readAll().toStdString());
    // Read from the file itself, so the policy must have been written out and not only held in
    // memory.
    EXPECT_EQ(saved["privacyMode"], true);
    EXPECT_EQ(saved["contextAwareness"], false);
    EXPECT_FALSE(session->isVersionDeprecated());
    EXPECT_TRUE(session->hasNewerVersion());
    // The release's "v1.3.0" is reported without its leading v.
    EXPECT_EQ(session->latestVersion(), QStringLiteral("1.3.0"));
    ASSERT_TRUE(session->announcement());
    EXPECT_EQ(session->announcement()->message, QStringLiteral("Scheduled maintenance tonight"));
    EXPECT_EQ(notes.versions, QStringList({"v1.3.0"}));
    EXPECT_EQ(notes.appVersion, QStringLiteral("1.2.3"));

    // The version check then runs once an hour, on the hour of its first run.
    const int checks = versionChecks();
    // One millisecond short of versionPollIntervalMs, settle gives any stray request real time to
    // arrive, and none may.
    clock.advance(AppSessionTasks::versionPollIntervalMs - 1);
    settle();
    EXPECT_EQ(versionChecks(), checks);
    // The last millisecond reaches the interval and must bring exactly one more check.
    clock.advance(1);
    ASSERT_TRUE(waitForRequests(QStringLiteral("/rest/v1/app_versions"), checks + 1));
}

TEST_F(AppSessionTest, FailedStepsDoNotHoldBackTheFirstRowOrTheKeeper)
{
    signIn();
    // The user read, the version check and the team check all answer 500.
    for (const char* path :
         {"/rest/v1/users", "/rest/v1/app_versions", "/rest/v1/rpc/is_user_active_team_member"})
        standin.setFault(fault(QString::fromLatin1(path), {}, 500));
    start(aliceId);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to fetch user info: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to check version status: ")));
    // With the user read failed there is no current user, so the team check stops at that point.
    EXPECT_TRUE(log.contains(QStringLiteral("No current user to check team status for.")));
    // The session's first row is still written once, and the version poll still runs.
    EXPECT_EQ(requestCount(QStringLiteral("/rest/v1/sessions"), QStringLiteral("POST")), 1);
    EXPECT_TRUE(tasks->isVersionPollRunning());
}

TEST_F(AppSessionTest, CleanupDeletesOnlyTranscriptsOlderThanADayAndKeepsItsDate)
{
    // An unreadable stored date does not block the clean-up, which runs during start.
    defaults->setValue(AppSessionTasks::lastCleanupKey, QStringLiteral("not a date")); // the distant past
    signIn();
    teamDeletesTranscripts();
    start(aliceId);
    EXPECT_TRUE(session->teamAutoDeleteTranscripts());
    // Only entries strictly older than the cut-off go, so "at-cutoff" and "future" are kept.
    EXPECT_EQ(transcripts.deleted, QStringList({"just-older", "older"}));
    const QDateTime stored = defaults->value(AppSessionTasks::lastCleanupKey).toDateTime();
    EXPECT_TRUE(stored.isValid());

    // Not due again until a day after the stored time; passes every 30 minutes in between.
    transcripts.deleted.clear();
    const int listed = transcripts.listed;
    // 47 passes of 30 minutes move 23.5 hours, short of a day, so the list is not read. The 48th
    // pass reaches 24 hours, runs once and stores the new time.
    for (int pass = 0; pass < 47; ++pass)
        clock.advance(AppSessionTasks::cleanupIntervalMs);
    EXPECT_EQ(transcripts.listed, listed);
    clock.advance(AppSessionTasks::cleanupIntervalMs);
    EXPECT_EQ(transcripts.listed, listed + 1);
    EXPECT_EQ(defaults->value(AppSessionTasks::lastCleanupKey).toDateTime(), clock.now());
}

// The store reads its folder off the main thread: a pass before that list is there must neither
// delete nothing and count as done for a day, nor wait half an hour.
TEST_F(AppSessionTest, CleanupWaitsForTheTranscriptsToLoad)
{
    // Start-up finds the store not loaded, so nothing is listed or deleted and no date is stored.
    transcripts.loaded = false;
    signIn();
    teamDeletesTranscripts();
    start(aliceId);
    EXPECT_TRUE(transcripts.deleted.isEmpty());
    EXPECT_EQ(transcripts.listed, 0);
    EXPECT_FALSE(defaults->value(AppSessionTasks::lastCleanupKey).toDateTime().isValid());

    transcripts.loaded = true;
    // One retry interval later the list is there, and the pass deletes and stores the current
    // time.
    clock.advance(AppSessionTasks::cleanupRetryMs);
    EXPECT_EQ(transcripts.deleted, QStringList({"just-older", "older"}));
    EXPECT_EQ(defaults->value(AppSessionTasks::lastCleanupKey).toDateTime(), clock.now());
}

TEST_F(AppSessionTest, CleanupWithoutTheTeamFlagDeletesNothingButStoresItsDate)
{
    signIn();
    start(aliceId); // Archers do not ask for the clean-up
    EXPECT_TRUE(transcripts.deleted.isEmpty());
    // Without the flag the list is never read, yet the date is stored as if a pass had run.
    EXPECT_EQ(transcripts.listed, 0);
    const QDateTime stored = defaults->value(AppSessionTasks::lastCleanupKey).toDateTime();
    ASSERT_TRUE(stored.isValid());

    // Switched on later: it acts at the first pass a day after the stored time.
    session->setTeamPolicy(false, true, false);
    // Advances in 30-minute passes until a day has gone by since the stored time, and nothing may
    // be deleted before that.
    while (stored.msecsTo(clock.now()) < AppSessionTasks::transcriptMaxAgeSecs * 1000) {
        EXPECT_TRUE(transcripts.deleted.isEmpty());
        clock.advance(AppSessionTasks::cleanupIntervalMs);
    }
    EXPECT_EQ(transcripts.deleted, QStringList({"just-older", "older"}));
}

TEST_F(AppSessionTest, SignOutEndsTheSessionTasksAndSparesTheNextUsersTranscripts)
{
    signIn();
    teamDeletesTranscripts();
    start(aliceId);
    ASSERT_FALSE(transcripts.deleted.isEmpty());
    waitForFirstHourlyCheck(0);
    standin.clearFaults();
    standin.clearLog();
    const QString sessionId = session->sessionId();

    // Sign-out writes the session's closing row under the same id, then logs out; the ids are
    // compared ignoring case.
    run(AuthHelpers::signOut(*session));
    EXPECT_FALSE(session->sessionStarted());
    EXPECT_EQ(analytics.resets(), 1);
    EXPECT_FALSE(backend->currentSession()) << "signed out on this device";
    EXPECT_EQ(requestLines(), QStringList({"POST /rest/v1/sessions", "POST /auth/v1/logout"}));
    EXPECT_EQ(
        QString::fromStdString(lastBody(QStringLiteral("/rest/v1/sessions"), "POST")["id"].get<std::string>())
            .compare(sessionId, Qt::CaseInsensitive),
        0);
    EXPECT_FALSE(session->teamId());
    EXPECT_FALSE(session->teamAutoDeleteTranscripts());
    EXPECT_FALSE(session->referringUser());
    EXPECT_TRUE(prefs->preferences().privacyMode) << "forced settings stay saved";
    // Both session tasks must stop, or Alice's would go on running into Bob's session.
    ASSERT_TRUE(pump([&] { return !tasks->isVersionPollRunning() && !tasks->isCleanupRunning(); }, 0));

    // Bob has no team: his session's clean-up deletes nothing, and only one hourly check runs.
    transcripts.deleted.clear();
    // Clearing the stored date makes Bob's clean-up due at start.
    defaults->remove(AppSessionTasks::lastCleanupKey);
    signInAsBob();
    const int before = versionStates;
    start(bobId);
    EXPECT_TRUE(transcripts.deleted.isEmpty());
    waitForFirstHourlyCheck(before);
    const int checks = versionChecks();
    // One interval must bring exactly one check; if Alice's hourly task were still running, a
    // second check would arrive during settle.
    clock.advance(AppSessionTasks::versionPollIntervalMs);
    ASSERT_TRUE(waitForRequests(QStringLiteral("/rest/v1/app_versions"), checks + 1));
    settle();
    EXPECT_EQ(versionChecks(), checks + 1);
}
