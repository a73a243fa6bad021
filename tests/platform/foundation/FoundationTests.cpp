#include "platform/foundation/Clock.h"
#include "platform/foundation/Errors.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/InstalledOn.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace tarrow;

TEST(VirtualClock, FiresTimersInDueOrderWithNowAtTheDueTime)
{
    VirtualClock clock;
    const QDateTime start = clock.now();
    QStringList fired;
    QObject ctx;
    clock.singleShot(300, &ctx, [&] { fired << QStringLiteral("b@%1").arg(start.msecsTo(clock.now())); });
    clock.singleShot(100, &ctx, [&] { fired << QStringLiteral("a@%1").arg(start.msecsTo(clock.now())); });
    clock.singleShot(100, &ctx, [&] { fired << QStringLiteral("a2@%1").arg(start.msecsTo(clock.now())); });
    clock.advance(99);
    EXPECT_TRUE(fired.isEmpty());
    clock.advance(1000);
    EXPECT_EQ(fired, (QStringList{"a@100", "a2@100", "b@300"}));
    EXPECT_EQ(start.msecsTo(clock.now()), 1099);
}

TEST(VirtualClock, RepeatingTimerAndTimersStartedByTimers)
{
    VirtualClock clock;
    QObject ctx;
    int ticks = 0, chained = 0;
    auto* rep = clock.repeating(600, &ctx, [&] { ++ticks; });
    clock.singleShot(50, &ctx, [&] { clock.singleShot(50, &ctx, [&] { ++chained; }); });
    clock.advance(1800);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(chained, 1);
    rep->stop();
    clock.advance(6000);
    EXPECT_EQ(ticks, 3);
}

TEST(VirtualClock, TimerDestroyedWithItsContextNeverFires)
{
    VirtualClock clock;
    bool fired = false;
    {
        QObject ctx;
        clock.singleShot(10, &ctx, [&] { fired = true; });
    }
    clock.advance(100);
    EXPECT_FALSE(fired);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(VirtualClock, CallbacksMayDestroyPeersAndAdvanceWithoutTimeGoingBack)
{
    VirtualClock clock;
    QObject ctx;
    auto peerContext = std::make_unique<QObject>();
    bool peerFired = false;
    QList<qint64> seen;
    clock.singleShot(10, &ctx, [&] {
        peerContext.reset(); // the peer due at the same instant goes away mid-advance
        clock.advance(500);  // a nested advance, e.g. from work resumed by this timer
        seen << clock.elapsedMs();
    });
    clock.singleShot(10, peerContext.get(), [&] { peerFired = true; });
    clock.singleShot(200, &ctx, [&] { seen << clock.elapsedMs(); });
    clock.advance(100);
    EXPECT_FALSE(peerFired);
    EXPECT_EQ(seen, (QList<qint64>{200, 510}));
    EXPECT_EQ(clock.elapsedMs(), 510) << "monotonic time must never go back";
}

TEST(VirtualClock, SleepResumesOnlyWhenTimeAdvances)
{
    VirtualClock clock;
    bool done = false;
    // Parameters, not captures: the lambda object is gone once the coroutine first suspends.
    auto task = [](VirtualClock& clock, bool& done) -> QCoro::Task<> {
        co_await clock.sleep(2000);
        done = true;
    }(clock, done);
    clock.advance(1999);
    EXPECT_FALSE(done);
    clock.advance(1);
    EXPECT_TRUE(done);
}

// What a QML-made type finds on its engine: each installed value by its type, the latest one when
// installed again, and nothing once the owner is gone.
TEST(InstalledOn, FindsEachValueByTypeReplacesAndGoesWithItsOwner)
{
    auto owner = std::make_unique<QObject>();
    VirtualClock first, second;
    EXPECT_EQ(installedOn<Clock*>(owner.get()), nullptr);
    EXPECT_EQ(installedOn<Clock*>(nullptr), nullptr);
    installOn<Clock*>(*owner, &first);
    installOn<QString>(*owner, QStringLiteral("kept"));
    installOn<Clock*>(*owner, &second);
    ASSERT_NE(installedOn<Clock*>(owner.get()), nullptr);
    EXPECT_EQ(*installedOn<Clock*>(owner.get()), &second);
    EXPECT_EQ(*installedOn<QString>(owner.get()), QStringLiteral("kept"));
    ASSERT_EQ(owner->children().size(), 2);
    const QPointer<QObject> holder = owner->children().first();
    owner.reset();
    EXPECT_FALSE(holder);
}

TEST(JsonEncode, WritesTheOriginalCompactForm)
{
    struct Case
    {
        Json value;
        const char* expected;
    };
    const Case cases[] = {
        {Json{{"b", 1}, {"a", "x"}}, R"({"b":1,"a":"x"})"},
        {Json(10.0), "10"},
        {Json(0.1), "0.1"},
        {Json(-2.5), "-2.5"},
        {Json(1.0 / 3.0), "0.3333333333333333"},
        {Json(-0.0), "-0"},
        {Json(0.0001), "0.0001"},
        {Json(0.00001), "1e-05"},
        {Json(-1.5e-7), "-1.5e-07"},
        {Json(1e15), "1000000000000000"},
        {Json(18014398509481984.0), "18014398509481984"},
        {Json(1e17), "1e+17"},
        {Json(123456.789), "123456.789"},
        {Json("a/b"), R"("a\/b")"},
        {Json("héllo \"q\"\n"), "\"héllo \\\"q\\\"\\n\""},
        {Json(std::string("\x01", 1)), R"("\u0001")"},
        // Malformed UTF-8 (a lone continuation, a cut sequence, an encoded surrogate) becomes U+FFFD.
        {Json(std::string("a\x80"
                          "b\xE2\x82")),
         "\"a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {Json(std::string("\xED\xA0\x80\xF0\x9F\x98\x80")),
         "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x98\x80\""},
        {Json::array({true, nullptr, Json::object()}), "[true,null,{}]"},
    };
    for (const auto& c : cases) {
        const QByteArray text = json::encode(c.value);
        EXPECT_EQ(text.toStdString(), c.expected) << c.expected;
        EXPECT_TRUE(json::tryDecode(text).has_value()) << c.expected;
    }
}

TEST(JsonDecode, RejectsMalformedInput)
{
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "\xff\xfe", "nul"})
        EXPECT_FALSE(json::tryDecode(QByteArray(bad)).has_value()) << bad;
    EXPECT_TRUE(json::tryDecode("{\"a\":[1,2]}").has_value());
}

TEST(JsonHelpers, DatesAreSecondsSince2001)
{
    const QDateTime ref(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_DOUBLE_EQ(json::toReferenceSeconds(ref), 0.0);
    EXPECT_DOUBLE_EQ(json::toReferenceSeconds(ref.addSecs(86400).addMSecs(500)), 86400.5);
    EXPECT_EQ(json::fromReferenceSeconds(-1.0), ref.addSecs(-1));
    const QDateTime d(QDate(2026, 12, 13), QTime(13, 5, 7, 250), Qt::UTC);
    EXPECT_EQ(json::fromReferenceSeconds(json::toReferenceSeconds(d)), d);
}

TEST(JsonHelpers, IntAtTakesOnlyWholeNumbersInRange)
{
    const Json j =
        Json::parse(R"({"a":3,"b":4.0,"c":4.5,"d":1e300,"e":-1e19,"f":18446744073709551615,"g":"1"})");
    EXPECT_EQ(json::intAt(j, "a"), 3);
    EXPECT_EQ(json::intAt(j, "b"), 4);
    for (const char* key : {"c", "d", "e", "f", "g", "missing"})
        EXPECT_EQ(json::intAt(j, key), std::nullopt) << key;
}

TEST(JsonHelpers, UuidsAreUpperCase)
{
    const QString s = json::newUuidString();
    EXPECT_EQ(s, s.toUpper());
    EXPECT_EQ(s.size(), 36);
    EXPECT_EQ(json::uuidString(json::parseUuid(s.toLower())), s);
    EXPECT_TRUE(json::parseUuid(QStringLiteral("not-a-uuid")).isNull());
}

TEST(NotificationCenter, DeliversByNameAndDropsDeadContexts)
{
    NotificationCenter center;
    QVariantMap got;
    int calls = 0;
    auto ctx = std::make_unique<QObject>();
    center.addObserver(Notifications::AppLanguageDidChange, ctx.get(), [&](const QVariantMap& info) {
        got = info;
        ++calls;
    });
    center.post(Notifications::HotkeyDidChange);
    center.post(Notifications::AppLanguageDidChange, {{"language", "fr"}});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got.value("language").toString(), "fr");
    ctx.reset();
    center.post(Notifications::AppLanguageDidChange);
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserverRemovedDuringAPostIsNotCalled)
{
    // One observer tears down another (its context, or its registration) while a post is being
    // delivered; the torn-down observer must not run with a dead context.
    NotificationCenter center;
    auto victim = std::make_unique<QObject>();
    int victimCalls = 0, removedCalls = 0;
    quint64 removedToken = 0;
    center.addObserver(Notifications::HotkeyDidChange, nullptr, [&](const QVariantMap&) {
        victim.reset();
        center.removeObserver(removedToken);
    });
    center.addObserver(Notifications::HotkeyDidChange, victim.get(),
                       [&](const QVariantMap&) { ++victimCalls; });
    removedToken = center.addObserver(Notifications::HotkeyDidChange, nullptr,
                                      [&](const QVariantMap&) { ++removedCalls; });
    center.post(Notifications::HotkeyDidChange);
    EXPECT_EQ(victimCalls, 0);
    EXPECT_EQ(removedCalls, 0);
}

TEST(Logger, ScrubsCredentials)
{
    const struct
    {
        QString line, leaked;
    } cases[] = {
        {"Authorization: Bearer abc.def-123", "abc.def-123"},
        {"token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig_part-1 failed", "eyJhbGciOiJIUzI1NiJ9"},
        {R"({"refresh_token":"r3fr3sh","x":1})", "r3fr3sh"},
        {"password=hunter2&user=a", "hunter2"},
        {"Api-Key: k-123", "k-123"},
        {R"({"apiKey":"k-456"})", "k-456"},
        {R"({"X-Api-Key": "k-789"})", "k-789"},
        {R"({"password":"correct horse battery"})", "horse battery"},
        {R"(client_secret="two words")", "words"},
        {"Authorization: Basic dXNlcjpwYXNz", "dXNlcjpwYXNz"},
        {R"({"authorization":"Token t0k3n"})", "t0k3n"},
    };
    for (const auto& c : cases) {
        const QString out = Logger::scrub(c.line);
        EXPECT_FALSE(out.contains(c.leaked)) << out.toStdString();
    }
    for (const QString ordinary : {"[Microphone Manager] Selected device: USB", "[Auth] Using basic mode",
                                   "[Auth] authorization failed: 401"})
        EXPECT_EQ(Logger::scrub(ordinary), ordinary);
    LogCapture capture;
    tlog("Bearer secretvalue");
    EXPECT_EQ(capture.lines(), QStringList{"Bearer <redacted>"});
}

// Another thread printing to stdout while a line is logged must not land on the end of that line
// (seen as "Result of retranscribe is: (41 characters)XGetWindowProperty..."): every line of the
// output is whole.
TEST(Logger, ALineKeepsItsBreakWhileAnotherThreadPrints)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("stdout")));
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    constexpr int lines = 20000;
    // The other thread prints for as long as lines are logged, so the two overlap throughout.
    std::atomic<bool> done{false};
    std::atomic<bool> printing{false};
    std::thread other([&] {
        while (!done) {
            std::fputs("other\n", stdout);
            printing = true;
        }
    });
    while (!printing)
        std::this_thread::yield();
    for (int i = 0; i < lines; ++i)
        tlog(QStringLiteral("logged"));
    done = true;
    other.join();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    const QByteArray out = fileio::readAll(QFile::decodeName(path)).value_or(QByteArray());
    int logged = 0;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) continue;
        ASSERT_TRUE(line == "logged" || line == "other") << "a broken line: " << line.toStdString();
        logged += line == "logged";
    }
    EXPECT_EQ(logged, lines);
}

TEST(MainThread, RunOnMainRunsOnTheMainThreadWhateverTheContextsThread)
{
    QThread worker;
    worker.start();
    QObject workerContext;
    workerContext.moveToThread(&worker);
    QThread* ranOn = nullptr;
    runOnMain([&] { ranOn = QThread::currentThread(); }, &workerContext);
    ASSERT_TRUE(test::waitUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    worker.quit();
    worker.wait();
}

TEST(Errors, DescriptionsFollowTheirKind)
{
    EXPECT_EQ(NetworkError::networkFailed().localizedDescription(), "Network connection failed");
    EXPECT_EQ(NetworkError::decodingFailed().localizedDescription(), "Invalid response format");
    EXPECT_EQ(NetworkError::badURL().localizedDescription(), "Invalid URL");
    EXPECT_EQ(NetworkError::authError("Session expired").localizedDescription(), "Session expired");
    EXPECT_EQ(RuntimeError("No valid email found.").localizedDescription(), "No valid email found.");
    EXPECT_EQ(TimeoutError("transcription").operation(), "transcription");
}

TEST(FileIO, AtomicWriteAndMoveAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs/a.json");
    EXPECT_TRUE(fileio::makePrivateDirectory(dir.filePath("prefs")));
    EXPECT_EQ(QFile::permissions(dir.filePath("prefs")) & 0x00FF, 0)
        << "group and others must have no access";
    EXPECT_TRUE(fileio::writeAtomically(path, "{}").isEmpty());
    EXPECT_EQ(fileio::readAll(path).value(), "{}");
    const QString aside = fileio::moveAside(path);
    EXPECT_TRUE(aside.contains(".corrupt-"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(fileio::readAll(aside).value(), "{}");
    EXPECT_FALSE(fileio::readAll(path).has_value());
    EXPECT_FALSE(fileio::writeAtomically(dir.filePath("missing/x.json"), "x").isEmpty());
    EXPECT_TRUE(fileio::isInside(dir.filePath("prefs/x"), dir.path()));
    EXPECT_FALSE(fileio::isInside(dir.filePath("prefs/../../etc"), dir.path()));
}

TEST(UserDefaults, PersistsAcrossInstances)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("conf/defaults.conf");
    {
        UserDefaults d(path);
        EXPECT_FALSE(d.contains("device_identifier"));
        EXPECT_TRUE(d.boolValue("showMenuBarIcon", true));
        d.setValue("device_identifier", "ABC");
        d.setValue("lastTranscriptCleanup", 12.5);
    }
    UserDefaults again(path);
    EXPECT_EQ(again.stringValue("device_identifier"), "ABC");
    EXPECT_DOUBLE_EQ(again.doubleValue("lastTranscriptCleanup"), 12.5);
    again.remove("device_identifier");
    EXPECT_FALSE(again.contains("device_identifier"));
}

TEST(TestHelpers, RunTaskReturnsValuesAndRethrows)
{
    auto ok = []() -> QCoro::Task<int> { co_return 7; };
    EXPECT_EQ(test::runTask(ok()), 7);
    auto bad = []() -> QCoro::Task<int> {
        throw RuntimeError("boom");
        co_return 0;
    };
    EXPECT_THROW(test::runTask(bad()), RuntimeError);
    auto badVoid = []() -> QCoro::Task<> {
        throw TimeoutError("op");
        co_return;
    };
    EXPECT_THROW(test::runTask(badVoid()), TimeoutError);
}
