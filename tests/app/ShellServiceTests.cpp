// The updater, the delegate's policy and quit path, and the offline backend.
#include "StandinProcess.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/EmbeddedStandin.h"
#include "app/shell/SimUpdater.h"
#include "app/shell/StartupOrder.h"
#include "app/shell/VersionCheckUpdater.h"
#include "platform/backend/BackendConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Errors.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TestHelpers.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

using namespace tarrow;

namespace {

// Each updater test gets its own defaults file inside a fresh temporary directory, a virtual clock
// that the test moves by hand, and a toast function that records requests instead of showing them.
class UpdaterTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Members are built in declaration order, so dir must stay above defaults; otherwise filePath
    // would be called on a directory that is not constructed yet.
    UserDefaults defaults{dir.filePath("defaults.ini")};
    VirtualClock clock;
    std::vector<ToastRequest> toasts;
    // Captures this, so every toast lands in the fixture's own vector, where the test can count
    // and inspect it.
    ToastFunction toast = [this](const ToastRequest& t) { toasts.push_back(t); };
};

TEST_F(UpdaterTest, ACheckCannotStartWhileOneRunsAndSaysWhatItFound)
{
    struct Case
    {
        const char* name;
        bool fails;
        VersionCheckUpdater::Result result;
        QString title;
    };
    const Case cases[] = {
        {"newer", false, {true, "1.1.0"}, "Update Available"},
        {"current", false, {false, ""}, "You're up to date"},
        {"unreachable", true, {}, "Update Check Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        bool release = false;
        int runs = 0;
        // c is captured by value and the rest by reference. The coroutine loops in 100 ms sleeps
        // until release is set, which keeps the first check in flight while the second
        // checkForUpdates call is made.
        auto check = [&, c]() -> QCoro::Task<VersionCheckUpdater::Result> {
            ++runs;
            while (!release)
                co_await clock.sleep(100);
            if (c.fails) throw NetworkError::networkFailed();
            co_return c.result;
        };
        VersionCheckUpdater updater(check, toast, defaults, clock);
        std::vector<bool> seen;
        QObject::connect(&updater, &Updater::canCheckForUpdatesChanged,
                         [&] { seen.push_back(updater.canCheckForUpdates()); });
        EXPECT_TRUE(updater.canCheckForUpdates());
        updater.checkForUpdates();
        EXPECT_FALSE(updater.canCheckForUpdates());
        updater.checkForUpdates(); // ignored while busy
        // Setting release and then advancing 100 ms wakes the sleeping loop once. It sees release,
        // then throws or returns, so exactly one run completes.
        release = true;
        clock.advance(100);
        EXPECT_TRUE(updater.canCheckForUpdates());
        // Exactly two notifications are expected: false when the check starts and true when it
        // ends. The ignored second call must emit nothing.
        EXPECT_EQ(seen, (std::vector{false, true}));
        EXPECT_EQ(runs, 1);
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].title, c.title);
        if (!c.fails && c.result.hasNewerVersion) {
            EXPECT_TRUE(toasts[0].description.contains("1.1.0"));
        }
        // Every outcome, the failed check included, must leave a last-check timestamp in the
        // defaults.
        EXPECT_TRUE(defaults.contains(Updater::lastCheckKey));
    }
}

TEST_F(UpdaterTest, AutomaticChecksRunDailyAndStayQuietWithoutNews)
{
    int runs = 0;
    bool newer = false;
    auto check = [&]() -> QCoro::Task<VersionCheckUpdater::Result> {
        ++runs;
        co_return VersionCheckUpdater::Result{newer, "2.0.0"};
    };
    VersionCheckUpdater updater(check, toast, defaults, clock);
    // One millisecond short of a full cycle nothing has run, so the first automatic check waits a
    // whole cycle after construction instead of running at once.
    clock.advance(VersionCheckUpdater::cycleMs - 1);
    EXPECT_EQ(runs, 0);
    clock.advance(1);
    EXPECT_EQ(runs, 1);
    // A check that finds no newer version runs silently: no toast.
    EXPECT_TRUE(toasts.empty());
    newer = true;
    // Once a newer version exists, the next daily check toasts exactly once.
    clock.advance(VersionCheckUpdater::cycleMs);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(toasts.size(), 1u);
    // Resetting the cycle starts the day again.
    clock.advance(VersionCheckUpdater::cycleMs / 2);
    // Halfway through the cycle the reset restarts the countdown. Half a cycle plus 1 ms later a
    // full cycle and 1 ms has passed since the last check, but only half a cycle and 1 ms since
    // the reset, so runs stays 2.
    updater.resetUpdateCycle();
    clock.advance(VersionCheckUpdater::cycleMs / 2 + 1);
    EXPECT_EQ(runs, 2);
}

TEST_F(UpdaterTest, AForcedCheckForgetsTheLastCheckResetsTheCycleAndChecksSoonAfter)
{
    SimUpdater updater;
    UpdaterService service(updater, defaults, clock);
    // Seeds a stored last-check time so the test can see the forced check remove it.
    defaults.setValue(Updater::lastCheckKey, 12345);
    service.forceCheckForUpdates();
    EXPECT_FALSE(defaults.contains(Updater::lastCheckKey));
    EXPECT_EQ(updater.resets, 1);
    // The forced check resets the cycle at once but does not check synchronously.
    EXPECT_EQ(updater.checks, 0);
    // The delayed check fires at exactly 100 ms: none at 99 ms, one at 100 ms.
    clock.advance(99);
    EXPECT_EQ(updater.checks, 0);
    clock.advance(1);
    EXPECT_EQ(updater.checks, 1);
}

// ActivationPolicy fake that starts as accessory and logs every policy change and activation in
// call order.
class RecordingPolicy final : public ActivationPolicy
{
public:
    void setPolicy(Policy p) override
    {
        current = p;
        log << (p == Policy::regular ? "regular" : "accessory");
    }
    Policy policy() const override { return current; }
    void activate() override { log << "activate"; }
    Policy current = Policy::accessory;
    QStringList log;
};

TEST(Delegate, ClosingTheWindowKeepsTheProgramInTheTray)
{
    VirtualClock clock;
    RecordingPolicy policy;
    int exits = 0;
    AppDelegate delegate(
        policy, []() -> QCoro::Task<> { co_return; }, [&] { ++exits; }, clock);
    int shown = 0;
    QObject::connect(&delegate, &AppDelegate::showWindowRequested, [&] { ++shown; });
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    EXPECT_FALSE(delegate.applicationShouldTerminateAfterLastWindowClosed());
    EXPECT_EQ(policy.current, ActivationPolicy::Policy::accessory);
    delegate.reopen();
    EXPECT_EQ(policy.log, (QStringList{"regular", "activate", "accessory", "regular", "activate"}));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(exits, 0);
}

TEST(Delegate, QuitWaitsForTheSessionsLastRowAtMostThreeSeconds)
{
    VirtualClock clock;
    RecordingPolicy policy;
    struct Case
    {
        const char* name;
        qint64 endSessionMs;
        qint64 exitAtMs;
    };
    // The quick case exits when the session ends at 400 ms. The hanging case is cut off at the
    // 3000 ms cap.
    for (const Case& c : {Case{"quick end", 400, 400}, Case{"hanging end", 60000, 3000}}) {
        SCOPED_TRACE(c.name);
        std::vector<qint64> exits;
        bool ended = false;
        // The clock keeps running across cases, so each case measures exit times from its own
        // start.
        const qint64 start = clock.elapsedMs();
        auto endSession = [&]() -> QCoro::Task<> {
            co_await clock.sleep(c.endSessionMs);
            ended = true;
        };
        {
            // The delegate lives in an inner scope, so the single-exit check below also covers
            // anything its destruction might trigger.
            AppDelegate delegate(
                policy, endSession, [&] { exits.push_back(clock.elapsedMs() - start); }, clock);
            delegate.requestQuit();
            delegate.requestQuit(); // tray and a signal at once: one quit
            // Forty 100 ms steps give 4000 ms, past the 3000 ms cap whichever case runs.
            for (int i = 0; i < 40; ++i)
                clock.advance(100);
            EXPECT_TRUE(delegate.isQuitting());
            // The session may still end after the exit: nothing happens twice.
            clock.advance(c.endSessionMs);
            EXPECT_TRUE(ended);
        }
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_EQ(exits[0], c.exitAtMs);
    }
}

TEST(OfflineBackend, WantedOnlyWhenNoBackendIsConfigured)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("services.json");
    // Clears the variable so that only the file decides the first two checks.
    qunsetenv("TARROW_BACKEND_URL");
    EXPECT_TRUE(EmbeddedStandin::wanted(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"TARROW_BACKEND_URL": "https://elsewhere.example"})");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(EmbeddedStandin::wanted(file));
    qputenv("TARROW_BACKEND_URL", "http://127.0.0.1:1");
    EXPECT_FALSE(EmbeddedStandin::wanted(QString()));
    // Unset again so the variable does not leak into later tests in this process.
    qunsetenv("TARROW_BACKEND_URL");
}

TEST(OfflineBackend, RunsTheStandInOnLoopbackAndPointsEveryServiceAtIt)
{
    EmbeddedStandin standin(test::StandinProcess::program());
    ASSERT_TRUE(standin.start()) << standin.error().toStdString();
    EXPECT_EQ(standin.baseUrl().host(), "127.0.0.1");
    // exportSettings must run before fromEnvironment, which reads what it set.
    standin.exportSettings();
    const BackendConfig config = BackendConfig::fromEnvironment();
    const QString base = standin.baseUrl().toString();
    EXPECT_EQ(config.baseUrl.toString(), base);
    // Keys of this run, handed to the child: nothing else on the machine knows them.
    EXPECT_EQ(config.anonKey, standin.anonKey());
    EXPECT_NE(config.anonKey, "standin-anon-key");
    EXPECT_GE(config.anonKey.size(), 40);
    EXPECT_EQ(config.speechPredictUrl.toString(), base + "/environments/production/predict");
    EXPECT_EQ(config.speechStreamUrl.scheme(), "ws");
    EXPECT_EQ(config.speechStreamUrl.host(), "127.0.0.1");
    EXPECT_EQ(config.speechApiKey, standin.speechKey());
    EXPECT_NE(config.speechApiKey, config.anonKey);
    // A second, never-started instance already holds a different anon key, so keys are made per
    // instance.
    EXPECT_NE(EmbeddedStandin(test::StandinProcess::program()).anonKey(), standin.anonKey());
    EXPECT_EQ(config.middlewareBaseUrl.toString(), base);
    EXPECT_EQ(config.webApiBaseUrl.toString(), base + "/api/v1");
    // The program knows it runs offline (no mail, no browser sign-in, no assistant); an
    // environment that says so makes no configured backend offline.
    EXPECT_TRUE(config.offline);
    // Clears the exported settings so fromEnvironment sees only TARROW_OFFLINE. The standin's
    // settings are exported again afterwards for the rest of the test.
    BackendConfig::setProcessSettings({});
    qputenv("TARROW_OFFLINE", "1");
    EXPECT_FALSE(BackendConfig::fromEnvironment().offline);
    qunsetenv("TARROW_OFFLINE");
    standin.exportSettings();

    httplib::Client http("127.0.0.1", standin.baseUrl().port());
    const std::string key = standin.anonKey().toStdString();
    // The run's key is sent both as apikey and as a bearer token. The request below expects 200
    // with these headers.
    const httplib::Headers anon{{"apikey", key}, {"Authorization", "Bearer " + key}};
    auto versions = http.Get("/rest/v1/app_versions?select=*", anon);
    ASSERT_TRUE(versions);
    EXPECT_EQ(versions->status, 200);
    const httplib::Headers wellKnown{{"apikey", "standin-anon-key"},
                                     {"Authorization", "Bearer standin-anon-key"}};
    // The same request with a fixed, well-known key must be refused with 401.
    auto refused = http.Get("/rest/v1/app_versions?select=*", wellKnown);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    auto control = http.Post("/__control/reset", "{}", "application/json");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->status, 404); // nobody else steers the application's backend

    // Inside this process only: nothing of it reaches the environment programs it starts inherit.
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"TARROW_BACKEND_URL", "TARROW_BACKEND_ANON_KEY", "TARROW_SPEECH_URL", "TARROW_SPEECH_STREAM_URL",
          "TARROW_SPEECH_API_KEY", "TARROW_MIDDLEWARE_URL", "TARROW_WEB_API_URL"})
        EXPECT_FALSE(inherited.contains(QString::fromLatin1(name))) << name;

    standin.stop();
    EXPECT_FALSE(standin.isRunning());
    // After stop the request gets no response, so the httplib result is falsy.
    EXPECT_FALSE(http.Get("/rest/v1/app_versions?select=*", anon));
    // Clears the process settings so later tests start without this run's backend.
    BackendConfig::setProcessSettings({});
}

TEST(OfflineBackend, AMissingProgramIsReportedNotFatal)
{
    EmbeddedStandin standin(QStringLiteral("/nonexistent/tarrow_standin"));
    // A start that fails returns false and leaves an error message instead of aborting the
    // process.
    EXPECT_FALSE(standin.start(2000));
    EXPECT_FALSE(standin.error().isEmpty());
    EXPECT_FALSE(standin.isRunning());
    // Nothing configured and no local backend: every service points at this machine, never at the
    // hosted default.
    EmbeddedStandin::exportUnreachableSettings();
    const BackendConfig config = BackendConfig::fromEnvironment();
    for (const QUrl& url : {config.baseUrl, config.speechPredictUrl, config.speechStreamUrl,
                            config.middlewareBaseUrl, config.webApiBaseUrl})
        EXPECT_EQ(url.host(), "127.0.0.1") << url.toString().toStdString();
    // Loopback alone is not enough: the base URL must also differ from the built-in default.
    EXPECT_NE(config.baseUrl, BackendConfig::defaultBaseUrl());
    BackendConfig::setProcessSettings({});
}

} // namespace

namespace {
// The expected order is the reverse of the order the callbacks are assigned in, so run follows its
// own fixed order regardless of assignment.
TEST(StartupOrderTest, ServicesComeUpInTheirFixedOrder)
{
    QStringList calls;
    StartupOrder order;
    order.migrateLegacyTranscripts = [&] { calls << "migrate"; };
    order.transcriptStore = [&] { calls << "transcripts"; };
    order.keyboardLayoutDetector = [&] { calls << "layout"; };
    order.activityMonitor = [&] { calls << "activity"; };
    order.sessionManager = [&] { calls << "session"; };
    order.updater = [&] { calls << "updater"; };
    order.run();
    EXPECT_EQ(calls, (QStringList{"updater", "session", "activity", "layout", "transcripts", "migrate"}));
}
} // namespace
