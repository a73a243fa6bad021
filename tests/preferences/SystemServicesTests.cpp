/*
 * Tests three preference services against simulated system parts: LaunchAtLoginManager with a
 * SimLoginItem, ActivityMonitor on a VirtualClock, and PermissionManager on SimPermissions plus
 * the same kind of clock. The LaunchAtLogin tests use StoreFixture's temporary application folder.
 * They build a UserPreferences and a manager, then call turn() so that queued event-loop tasks
 * run, because the stored setting is written in a later task. The Permission tests drive polling
 * by advancing the virtual clock, then wait for the global thread pool and process events so that
 * worker answers reach the main thread.
 */
#include "StoreFixture.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/sim/SimLoginItem.h"
#include "platform/system/sim/SimPermissions.h"
#include "preferences/ActivityMonitor.h"
#include "preferences/LaunchAtLoginManager.h"
#include "preferences/PermissionManager.h"
#include "preferences/UserPreferences.h"
#include "support/TestHelpers.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QThreadPool>

using namespace tarrow;
using namespace tarrow::test;

namespace {

class LaunchAtLogin : public StoreFixture
{
protected:
    SimLoginItem item;
    // Saves the setting through a UserPreferences of its own, which is gone at return, so a
    // manager built afterwards must read the value from disk. ASSERT_TRUE in a void helper only
    // leaves the helper; the failure is recorded, but the caller goes on.
    void storeSetting(bool on)
    {
        UserPreferences prefs(*files);
        prefs.update([on](Preferences& p) { p.launchAtLogin = on; });
        ASSERT_TRUE(prefs.savePreferences());
    }
};

} // namespace

TEST_F(LaunchAtLogin, AFreshInstallRegistersAndStoresTheSettingOnALaterTurn)
{
    UserPreferences prefs(*files);
    // The file is removed after UserPreferences is built, so the existence check below shows that
    // the manager has not yet written it itself.
    QFile::remove(path("preferences.json"));
    LaunchAtLoginManager manager(prefs, item);
    // Registration happens during construction: the simulated item is enabled before any
    // event-loop turn.
    EXPECT_TRUE(item.isEnabled());
    EXPECT_FALSE(QFile::exists(path("preferences.json"))) << "the setting is written in a later task";
    turn();
    EXPECT_EQ(read("preferences.json")["launchAtLogin"], true);

    // Turning the switch off both unregisters the item and, after one turn, stores false.
    manager.setLaunchAtLogin(false);
    turn();
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(read("preferences.json")["launchAtLogin"], false);
}

// With the setting on, a start writes a missing entry unless this application had written it
// before: then the user removed it in the desktop's start-up settings, and that is a switch-off.
TEST_F(LaunchAtLogin, AnEntryTheUserRemovedIsASwitchOffAMissingOneNeverWrittenIsWritten)
{
    // Each case describes what an earlier start left behind. expectEntry is both whether the login
    // item should exist and the stored setting after the new start.
    struct Case
    {
        const char* name;
        bool registeredBefore; // the entry was written by an earlier start
        bool removedByUser;    // and then deleted by the desktop's settings
        bool failedBefore;     // the earlier start's registration was refused
        bool expectEntry;
    };
    for (const Case c :
         {Case{"first start", false, false, false, true}, Case{"entry still there", true, false, false, true},
          Case{"entry removed by the user", true, true, false, false},
          Case{"earlier registration refused", false, false, true, true}}) {
        SCOPED_TRACE(c.name);
        // fresh() replaces the temporary folder, and the defaults file lives in it, so no record
        // carries over between cases.
        fresh();
        SimLoginItem desktop;
        // The manager is given this record. The cases rely on what an earlier manager left in it
        // to tell an entry the user removed from one that was never written.
        UserDefaults record(dir->filePath("defaults.conf"));
        if (c.registeredBefore || c.failedBefore) {
            UserPreferences earlier(*files);
            // The earlier start's registration is refused here. failWith({}) afterwards clears the
            // refusal for the starts that follow.
            if (c.failedBefore) desktop.failWith("Permission denied");
            LaunchAtLoginManager first(earlier, desktop, &record);
            turn();
            desktop.failWith({});
        }
        if (c.removedByUser) {
            // Unregistering directly on the simulated desktop removes the entry without the
            // manager taking part.
            ASSERT_TRUE(desktop.unregisterItem().isEmpty());
        }
        // Clearing the log here limits the message check below to the second start.
        log.clear();

        UserPreferences prefs(*files);
        LaunchAtLoginManager manager(prefs, desktop, &record);
        turn();
        EXPECT_EQ(desktop.isEnabled(), c.expectEntry);
        EXPECT_EQ(read("preferences.json")["launchAtLogin"], c.expectEntry);
        EXPECT_EQ(log.contains("removed in the desktop's settings"), c.removedByUser)
            << log.lines().join('\n').toStdString();

        // Off stays off at the next start: nothing is written until the user turns the switch on.
        UserPreferences later(*files);
        // A third start on the same record and desktop, to check that an entry that is off stays
        // off.
        LaunchAtLoginManager next(later, desktop, &record);
        turn();
        EXPECT_EQ(desktop.isEnabled(), c.expectEntry);
        // Cases with an entry end here. The rest check that turning the switch back on registers
        // the item and stores true.
        if (c.expectEntry) continue;
        next.setLaunchAtLogin(true);
        turn();
        EXPECT_TRUE(desktop.isEnabled());
        EXPECT_EQ(read("preferences.json")["launchAtLogin"], true);
    }
}

TEST_F(LaunchAtLogin, SwitchedOffInTheSettingsMakesNoCall)
{
    // With false stored, neither the manager's construction nor its deferred task makes any call
    // on the login item.
    storeSetting(false);
    UserPreferences prefs(*files);
    LaunchAtLoginManager manager(prefs, item);
    turn();
    EXPECT_EQ(item.calls(), 0);
}

TEST_F(LaunchAtLogin, ARefusalLeavesTheSettingAndNamesTheDirection)
{
    // The setting is first stored as the opposite of the requested value, so each request is a
    // real change in its direction.
    for (bool enable : {true, false}) {
        SCOPED_TRACE(enable);
        fresh();
        storeSetting(!enable);
        UserPreferences prefs(*files);
        LaunchAtLoginManager manager(prefs, item);
        turn();
        // The file's bytes after the startup turn, so that the check after the refused request
        // compares bytes rather than parsed values.
        const QByteArray before = raw("preferences.json");
        // The refusal is set only after construction so that the startup turn succeeds.
        item.failWith("Operation not permitted");
        log.clear();
        manager.setLaunchAtLogin(enable);
        turn();
        EXPECT_EQ(raw("preferences.json"), before);
        // The in-memory preferences keep the old value as well, not only the file.
        EXPECT_EQ(prefs.preferences().launchAtLogin, !enable);
        EXPECT_TRUE(log.contains(enable ? "Failed to register launch at login: Operation not permitted"
                                        : "Failed to unregister launch at login: Operation not permitted"));
        // item is a fixture member that fresh() does not replace, so the refusal must be cleared
        // before the next direction.
        item.failWith({});
    }
}

namespace {

// With a VirtualClock, timers fire only when the test advances time. becomeActive emits the
// application-state signal on the global qGuiApp, and idleSeconds measures from the last activity
// to the clock's now.
class Activity : public ::testing::Test
{
protected:
    VirtualClock clock;
    static void becomeActive() { Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive); }
    qint64 idleSeconds(const ActivityMonitor& m) const { return m.lastActivityTime().secsTo(clock.now()); }
};

} // namespace

TEST_F(Activity, TheHourlyCheckResetsAtTwelveHoursOrMore)
{
    ActivityMonitor monitor(clock);
    EXPECT_TRUE(monitor.isMonitoring());
    const QDateTime start = monitor.lastActivityTime();
    // The comment below gives twelve intervals as 43200 s, so eleven make 39600 s, below the
    // threshold, and the activity time is unchanged.
    clock.advance(11 * ActivityMonitor::checkIntervalMs);
    EXPECT_EQ(monitor.lastActivityTime(), start);
    clock.advance(ActivityMonitor::checkIntervalMs); // exactly 43200 s: "at least"
    EXPECT_EQ(monitor.lastActivityTime(), clock.now());
    // Only one repeating timer is registered on the clock.
    EXPECT_EQ(clock.activeTimerCount(), 1);
}

TEST_F(Activity, ActivationResetsTheIdleTimeAndASecondStartAddsNothing)
{
    ActivityMonitor monitor(clock);
    // The constructor has already started monitoring. This second start must add neither a timer
    // nor a second subscription.
    monitor.startMonitoring();
    EXPECT_EQ(clock.activeTimerCount(), 1);
    // Activated every eleven hours: the threshold is never reached.
    for (int i = 0; i < 5; ++i) {
        clock.advance(11 * ActivityMonitor::checkIntervalMs);
        becomeActive();
        EXPECT_EQ(idleSeconds(monitor), 0);
    }
    const QDateTime active = monitor.lastActivityTime();
    clock.advance(11 * ActivityMonitor::checkIntervalMs);
    EXPECT_EQ(monitor.lastActivityTime(), active) << "one subscription, one timer: nothing else moved it";
    // An inactive state does not count as activity.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(monitor.lastActivityTime(), active);
}

namespace {

// The manager is built from the simulated system and the virtual clock. recordToasts replaces the
// presenter with one that stores each toast as title|text|seconds and keeps its open action for a
// later call.
class Permission : public ::testing::Test
{
protected:
    // Waits for any pool task the manager started so that none runs after the fixture's members
    // are destroyed.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    VirtualClock clock;
    SimPermissions system;
    PermissionManager manager{system, clock};
    QStringList toasts;
    QList<std::function<void()>> actions;

    void recordToasts()
    {
        manager.setToastPresenter([this](const PermissionToast& t) {
            toasts << QStringLiteral("%1|%2|%3").arg(t.title, t.text).arg(t.seconds);
            actions << t.open;
        });
    }
    // One 0.1 s tick and the worker's answer back on the main thread.
    void tick()
    {
        // Advancing the clock fires the poll timer, which hands the trust check to the global
        // pool. The wait for the pool must come before processEvents, or the answer may not yet be
        // queued.
        clock.advance(PermissionManager::pollIntervalMs);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(Permission, TheCheckAnswersAtOnceAndThePropertyFollowsOnTheNextTurn)
{
    QSignalSpy changed(&manager, &PermissionManager::accessibilityPermissionGrantedChanged);
    // The answer is returned at once, while the property changes through a queued call, so it
    // still reads false until events are processed.
    EXPECT_TRUE(manager.checkAccessibilityPermission());
    EXPECT_FALSE(manager.accessibilityPermissionGranted());
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager.accessibilityPermissionGranted());

    system.setTrusted(false); // trust taken away
    EXPECT_FALSE(manager.checkAccessibilityPermission());
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager.accessibilityPermissionGranted());
    // Two changes: false to true, then true to false.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(Permission, ARequestPromptsAndPollsUntilTrustedWithOnePollForSeveralRequests)
{
    system.setTrusted(false);
    manager.requestAccessibilityPermission();
    // Each request prompts, but the second finds the poll already running and starts no second
    // timer.
    manager.requestAccessibilityPermission();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(system.prompts(), 2);
    EXPECT_EQ(clock.activeTimerCount(), 1) << "the second request joins the running poll";

    const int checksBefore = system.trustChecks();
    // Fifty ticks of 0.1 s make five seconds, and each tick makes exactly one trust check.
    for (int i = 0; i < 50; ++i)
        tick(); // five seconds without a grant
    EXPECT_EQ(system.trustChecks() - checksBefore, 50);
    EXPECT_FALSE(manager.accessibilityPermissionGranted());
    EXPECT_TRUE(manager.isPolling());

    system.setTrusted(true);
    tick();
    EXPECT_TRUE(manager.accessibilityPermissionGranted());
    EXPECT_FALSE(manager.isPolling());
    const int checksAfter = system.trustChecks();
    tick();
    EXPECT_EQ(system.trustChecks(), checksAfter) << "the poll stops once trust is granted";
}

TEST_F(Permission, AlreadyTrustedIsSeenOnTheFirstTick)
{
    manager.requestAccessibilityPermission();
    QCoreApplication::processEvents();
    // The request does not check trust itself. Even a system that already trusts is seen only at
    // the first tick.
    EXPECT_FALSE(manager.accessibilityPermissionGranted());
    tick();
    EXPECT_TRUE(manager.accessibilityPermissionGranted());
}

TEST_F(Permission, MissingGrantsShowTheMicrophoneToastThenTheAccessibilityToast)
{
    recordToasts();
    const struct
    {
        MicrophoneAuthorization microphone;
        bool trusted;
        QStringList expected;
    } cases[] = {
        {MicrophoneAuthorization::authorized, true, {}},
        {MicrophoneAuthorization::denied,
         false,
         {"Microphone Error|Tarrow needs microphone access to function.|7",
          "Accessibility Error|Tarrow needs accessibility access to function.|7"}},
        {MicrophoneAuthorization::notDetermined,
         true,
         {"Microphone Error|Tarrow needs microphone access to function.|7"}},
        {MicrophoneAuthorization::restricted,
         true,
         {"Microphone Error|Tarrow needs microphone access to function.|7"}},
        {MicrophoneAuthorization::authorized,
         false,
         {"Accessibility Error|Tarrow needs accessibility access to function.|7"}},
    };
    // Each case sets both grants and runs checkPermissions to completion with runTask. Toasts
    // arrive through the event loop, so events are processed before the comparison, and the
    // microphone toast always comes first.
    for (const auto& c : cases) {
        toasts.clear();
        system.setMicrophone(c.microphone);
        system.setTrusted(c.trusted);
        runTask(manager.checkPermissions());
        QCoreApplication::processEvents();
        EXPECT_EQ(toasts, c.expected);
    }
    // Each toast's button opens its own page.
    actions.clear();
    toasts.clear();
    // Accessibility is shown first, so the panes opened in that order show that each action opens
    // its own pane.
    manager.showAccessibilityError();
    manager.showMicrophoneError();
    QCoreApplication::processEvents();
    ASSERT_EQ(actions.size(), 2);
    for (auto& open : actions)
        open();
    EXPECT_EQ(system.openedPanes(),
              (QList<SettingsPane>{SettingsPane::accessibility, SettingsPane::microphone}));
}

TEST_F(Permission, TheMicrophoneRequestOpensItsPageOnlyWhenRefused)
{
    // The two arguments are the status before and after the prompt. Only a request that ends
    // denied opens the microphone pane.
    system.setMicrophone(MicrophoneAuthorization::notDetermined, MicrophoneAuthorization::authorized);
    manager.requestMicrophonePermission();
    EXPECT_TRUE(system.openedPanes().isEmpty());
    system.setMicrophone(MicrophoneAuthorization::notDetermined, MicrophoneAuthorization::denied);
    manager.requestMicrophonePermission();
    EXPECT_EQ(system.openedPanes(), QList<SettingsPane>{SettingsPane::microphone});
}
