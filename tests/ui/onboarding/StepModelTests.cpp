// The permissions step, the shortcut step and its sheet, and the restart without a shell.
#include "desktop/hotkeys/Hotkey.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "desktop/hotkeys/TranscriptionState.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/sim/SimEventTap.h"
#include "platform/system/sim/SimPermissions.h"
#include "platform/workspace/sim/SimUrlOpener.h"
#include "preferences/AppFileManager.h"
#include "preferences/PermissionManager.h"
#include "preferences/UserPreferences.h"
#include "ui/onboarding/AppRelauncher.h"
#include "ui/onboarding/DictationShortcutViewModel.h"
#include "ui/onboarding/PermissionsViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace tarrow;

namespace {

// Lets queued calls and pool workers finish (real time; the clock stays where it is).
bool settle(
    const std::function<bool()>& done = [] { return false; }, int ms = 1000)
{
    // Each round waits up to 5 ms on pool workers and then runs queued events, so results a worker
    // posts back are delivered. The loop runs ms/5 rounds; with the default predicate it uses the
    // whole budget and returns false.
    for (int waited = 0; waited < ms; waited += 5) {
        QThreadPool::globalInstance()->waitForDone(5);
        QCoreApplication::processEvents();
        if (done()) return true;
    }
    // One last check after the final round, so a result that arrives during it still counts.
    return done();
}

// The view model gets a manager, relauncher and URL opener all on the virtual clock. The
// relauncher's starter records each program line and returns starterAnswer, its quit hook counts,
// and its failure hook keeps the titles.
class PermissionsStep : public ::testing::Test
{
protected:
    std::unique_ptr<PermissionsViewModel> make()
    {
        auto model = std::make_unique<PermissionsViewModel>(permissions, manager, clock, relauncher, urls);
        // The first permission check runs on the pool; settling lets it finish, so each test
        // starts from its answer.
        settle();
        return model;
    }

    VirtualClock clock;
    SimPermissions permissions;
    PermissionManager manager{permissions, clock};
    QStringList started;
    int quits = 0;
    QStringList failures;
    bool starterAnswer = true;
    AppRelauncher relauncher{clock,
                             [this](const QString& program, const QStringList& arguments) {
                                 started << program + QStringLiteral(" ") + arguments.join(QLatin1Char(' '));
                                 return starterAnswer;
                             },
                             [this] { ++quits; },
                             [this](const QString& title, const QString&) { failures << title; }};
    SimUrlOpener urls;
};

TEST_F(PermissionsStep, CanProceedOnlyWithBothGrantsFromTheFirstCheck)
{
    struct Case
    {
        MicrophoneAuthorization microphone;
        bool trusted;
        bool proceed;
    };
    // Only authorized plus trusted may proceed. The microphone flag follows the authorization
    // alone, so authorized but untrusted shows the microphone granted and still cannot proceed.
    const Case cases[] = {{MicrophoneAuthorization::authorized, true, true},
                          {MicrophoneAuthorization::authorized, false, false},
                          {MicrophoneAuthorization::denied, true, false},
                          {MicrophoneAuthorization::notDetermined, false, false}};
    for (const Case& c : cases) {
        permissions.setMicrophone(c.microphone);
        permissions.setTrusted(c.trusted);
        // A fresh model per case reads the grants set just before it.
        auto model = make();
        EXPECT_EQ(model->canProceed(), c.proceed);
        EXPECT_EQ(model->microphonePermissionGranted(), c.microphone == MicrophoneAuthorization::authorized);
    }
}

TEST_F(PermissionsStep, RefusedMicrophoneOpensTheSoundSettingsAndTheSecondPollSeesTheGrant)
{
    permissions.setMicrophone(MicrophoneAuthorization::notDetermined, MicrophoneAuthorization::denied);
    permissions.setTrusted(true);
    auto model = make();
    model->requestMicrophonePermission();
    // Each request starts its own poll, which is why two are running.
    model->requestMicrophonePermission(); // two polls, both end on the grant
    settle();
    // Each refused request opens the microphone pane once.
    EXPECT_EQ(permissions.openedPanes(),
              (QList<SettingsPane>{SettingsPane::microphone, SettingsPane::microphone}));
    EXPECT_EQ(model->runningPolls(), 2);

    // A full interval passes while access is still refused, so nothing is granted.
    clock.advance(PermissionsViewModel::kMicrophonePollMs);
    settle();
    EXPECT_FALSE(model->microphonePermissionGranted()) << "still refused";
    permissions.setMicrophone(MicrophoneAuthorization::authorized);
    // The grant lands between polls: one ms short of the next tick nothing changes, the final ms
    // delivers it, and both polls stop once it is granted.
    clock.advance(PermissionsViewModel::kMicrophonePollMs - 1);
    settle();
    EXPECT_FALSE(model->microphonePermissionGranted()) << "polls are 1.0 s apart";
    clock.advance(1);
    EXPECT_TRUE(settle([&] { return model->canProceed(); }));
    EXPECT_TRUE(settle([&] { return model->runningPolls() == 0; }));
}

TEST_F(PermissionsStep, AccessibilityFollowsTheManagersFlagAfterTheRequest)
{
    permissions.setMicrophone(MicrophoneAuthorization::authorized);
    permissions.setTrusted(false);
    auto model = make();
    EXPECT_FALSE(model->canProceed());
    model->requestAccessibilityPermission();
    // The request prompts once on a worker. The grant then shows only after the manager's next
    // poll interval.
    EXPECT_TRUE(settle([&] { return permissions.prompts() == 1; }));
    permissions.setTrusted(true);
    clock.advance(PermissionManager::pollIntervalMs);
    EXPECT_TRUE(settle([&] { return model->accessibilityPermissionGranted(); }));
    EXPECT_TRUE(model->canProceed());
}

// A trust check that waits on the desktop until the test opens it; what it answers is the
// wrapped sim's.
class HeldTrustCheck final : public Permissions
{
public:
    explicit HeldTrustCheck(SimPermissions& inner) : m_inner(inner) {}
    // Marks that a check has begun, wakes waitUntilChecking, then blocks the calling pool thread
    // until open(). The answer is read from the wrapped sim only after release, so a test can tear
    // things down while the check is held.
    bool isAccessibilityTrusted(bool prompt) override
    {
        std::unique_lock lock(m_mutex);
        m_waiting = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        return m_inner.isAccessibilityTrusted(prompt);
    }
    // Every other call passes straight to the sim without waiting.
    MicrophoneAuthorization microphoneStatus() override { return m_inner.microphoneStatus(); }
    void requestMicrophoneAccess(std::function<void(bool)> completion) override
    {
        m_inner.requestMicrophoneAccess(std::move(completion));
    }
    bool screenCapturePreflight() override { return m_inner.screenCapturePreflight(); }
    bool openSettings(SettingsPane pane) override { return m_inner.openSettings(pane); }

    // Blocks the test until a check has started, for at most 60 s; returns false if none did.
    bool waitUntilChecking()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_waiting; });
    }
    // m_open is set under the lock before notifying, so a checker about to wait cannot miss the
    // wake-up.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    SimPermissions& m_inner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Both flags only ever go from false to true; each case builds a new instance.
    bool m_waiting = false;
    bool m_open = false;
};

// The step and the manager it reports to can each go while the first check still waits on the
// desktop (a page torn down, the onboarding left): the answer then reaches only what is left. The
// worker once called into the manager and queued the answer to it, so a manager destroyed meanwhile
// was read after it was freed (a crash at the latest when the application cleaned up its queue).
TEST_F(PermissionsStep, ACheckStillRunningReachesOnlyWhatIsLeftOfTheStepAndItsManager)
{
    // Both grants are given, so whatever survives must end up showing granted.
    permissions.setMicrophone(MicrophoneAuthorization::authorized);
    permissions.setTrusted(true);
    struct Case
    {
        const char* name;
        bool stepGoes;
        bool managerGoes;
    };
    for (const Case& c : {Case{"both go", true, true}, Case{"the manager goes", false, true},
                          Case{"the step goes", true, false}, Case{"both stay", false, false}}) {
        SCOPED_TRACE(c.name);
        HeldTrustCheck held(permissions);
        // The manager and the model are held on the heap so each can be destroyed on its own while
        // the check blocks.
        auto heldManager = std::make_unique<PermissionManager>(held, clock);
        auto model = std::make_unique<PermissionsViewModel>(held, *heldManager, clock, relauncher, urls);
        // The model's first check is now blocked inside isAccessibilityTrusted.
        ASSERT_TRUE(held.waitUntilChecking());
        if (c.stepGoes) model.reset();
        if (c.managerGoes) heldManager.reset();
        // Releasing the check and draining the pool makes sure the worker has finished and posted
        // its answer before the survivors are looked at.
        held.open();
        QThreadPool::globalInstance()->waitForDone();
        if (model) {
            EXPECT_TRUE(settle([&] { return model->canProceed(); }));
        }
        if (heldManager) {
            EXPECT_TRUE(settle([&] { return heldManager->accessibilityPermissionGranted(); }));
        }
        // 50 ms more of event processing delivers any queued answers before held and the survivors
        // leave scope.
        settle([] { return false; }, 50);
    }
}

TEST_F(PermissionsStep, ResetClearsBothRowsStartsTheNewInstanceAndQuitsATenthLater)
{
    permissions.setMicrophone(MicrophoneAuthorization::authorized);
    permissions.setTrusted(true);
    auto model = make();
    ASSERT_TRUE(model->canProceed());
    model->resetAndRelaunch();
    // Both rows are cleared at once, before any quit.
    EXPECT_FALSE(model->canProceed());
    ASSERT_EQ(started.size(), 1);
    // The new instance is this program with --wait-for-pid and this process's ID, so it can wait
    // for the old instance to exit.
    EXPECT_EQ(started[0], QCoreApplication::applicationFilePath() + QStringLiteral(" --wait-for-pid ") +
                              QString::number(QCoreApplication::applicationPid()));
    // The quit comes exactly kQuitDelayMs after the start: one ms short nothing happens, and the
    // last ms quits once.
    clock.advance(AppRelauncher::kQuitDelayMs - 1);
    EXPECT_EQ(quits, 0);
    clock.advance(1);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(failures.isEmpty());

    // A start that fails is told to the user and the app keeps running.
    starterAnswer = false;
    // With the starter failing, there is still no quit after a full second, and the failure title
    // is reported once.
    model->resetAndRelaunch();
    clock.advance(1000);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(failures, QStringList{QStringLiteral("Restart Failed")});
}

TEST_F(PermissionsStep, HelpCenterOpensTheArticle)
{
    auto model = make();
    model->openHelpCenter();
    ASSERT_EQ(urls.opened().size(), 1);
    // Only the path suffix and the https scheme are checked, not the host.
    EXPECT_TRUE(urls.opened()[0].toString().endsWith(PermissionsViewModel::kHelpArticlePath));
    EXPECT_EQ(urls.opened()[0].scheme(), QStringLiteral("https"));
}

TEST(Relaunch, WaitForPidAcceptsOnlyADecimalPid)
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    // Ignored cases: no PID at all, non-numeric text, shell text, a negative value, a value beyond
    // the PID range, and this process's own PID. Each must return false within the 50 ms bound.
    const QStringList ignored[] = {{"app"},
                                   {"app", "--wait-for-pid"},
                                   {"app", "--wait-for-pid", "12abc"},
                                   {"app", "--wait-for-pid", "$(touch x)"},
                                   {"app", "--wait-for-pid", "-5"},
                                   {"app", "--wait-for-pid", "99999999999"},
                                   {"app", "--wait-for-pid", self}};
    for (const QStringList& arguments : ignored)
        EXPECT_FALSE(AppRelauncher::waitForPreviousInstance(arguments, 50))
            << arguments.join(' ').toStdString();

    // A process that ends: the wait returns as soon as it is gone, well inside the bound.
    QProcess sleeper;
    // A real child that exits after 0.3 s. The wait must return true once it is gone, well under
    // the 5 s bound.
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("0.3")});
    ASSERT_TRUE(sleeper.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(AppRelauncher::waitForPreviousInstance(
        {"app", "--wait-for-pid", QString::number(sleeper.processId())}, 5000));
    EXPECT_LT(timer.elapsed(), 3000);
    sleeper.waitForFinished();

    // The flag is dropped together with its value, and every other argument keeps its order.
    EXPECT_EQ(AppRelauncher::withoutWaitArguments({"app", "--wait-for-pid", "42", "tarrow://x"}),
              (QStringList{"app", "tarrow://x"}));
}

// The installed program sits in a folder whose name a shell would run; the restart must start
// exactly that program with its two arguments and nothing else.
TEST(Relaunch, HostileInstallPathRunsNothingElse)
{
    QTemporaryDir root;
    // The folder name holds quotes, command substitutions, backticks and a semicolon. Any shell
    // that parsed the path would create one of the pwned files.
    const QString folder =
        root.filePath(QStringLiteral("Tarrow \"quoted\" $(touch pwned1) `touch pwned2`; touch pwned3 '"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/relaunch_probe");
    // TARROW_RELAUNCH_PROBE is a macro given at build time holding the probe program's path. The
    // copy is made executable for its owner only.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARROW_RELAUNCH_PROBE), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString marker = root.filePath(QStringLiteral("relaunched.txt"));
    QProcess old;
    old.setWorkingDirectory(root.path());
    // The old instance relaunches and quits; the new one writes the marker once its wait ends.
    old.start(program, {QStringLiteral("--relaunch"), marker});
    ASSERT_TRUE(old.waitForFinished(10000));
    EXPECT_EQ(old.exitCode(), 0) << old.readAllStandardError().toStdString();
    const qint64 oldPid =
        old.processId() ? old.processId() : QString::fromUtf8(old.readAllStandardOutput()).toLongLong();

    QFile result(marker);
    // Polls up to 200 times 50 ms, about 10 s, for the detached new instance to write the marker.
    for (int i = 0; i < 200 && !result.exists(); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the new instance never ran";
    const QStringList lines =
        QString::fromUtf8(result.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    // The new instance ran the exact program, by its canonical path, followed by --wait-for-pid
    // and a PID.
    EXPECT_EQ(lines[0], QFileInfo(program).canonicalFilePath());
    EXPECT_EQ(lines[1], QStringLiteral("--wait-for-pid"));
    EXPECT_TRUE(lines[2].toLongLong() > 1);
    Q_UNUSED(oldPid);
    // None of the injected commands ran: each file is looked for in the temporary root, in the
    // hostile folder and in the current directory.
    for (const char* name : {"pwned1", "pwned2", "pwned3"}) {
        EXPECT_FALSE(QFile::exists(root.filePath(QString::fromLatin1(name)))) << name;
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/") + QString::fromLatin1(name))) << name;
        EXPECT_FALSE(QFile::exists(QDir::current().filePath(QString::fromLatin1(name)))) << name;
    }
}

class ShortcutStep : public ::testing::Test
{
protected:
    // The raw tap pointer is kept before the tap moves into the monitor, so tests can press keys
    // on it. The dictation handlers record into dictations, showing whether dictation would have
    // started.
    ShortcutStep()
    {
        auto tap = std::make_unique<SimEventTap>();
        keys = tap.get();
        monitor = std::make_unique<KeyMonitor>(
            std::move(tap), [this] { return currentHotkeys(preferences.preferences()); }, state, clock);
        monitor->onFunctionKeyPress = [this] { dictations << QStringLiteral("press"); };
        monitor->onFunctionKeyRelease = [this] { dictations << QStringLiteral("release"); };
    }
    std::unique_ptr<DictationShortcutViewModel> make()
    {
        // The null pointer is passed as given. The toast callback flattens title, text and seconds
        // into one title|text|seconds string.
        return std::make_unique<DictationShortcutViewModel>(
            *monitor, preferences, notifications, nullptr,
            [this](const QString& title, const QString& text, NewBarToastType, double seconds) {
                toasts << QStringLiteral("%1|%2|%3").arg(title, text).arg(seconds);
            });
    }
    // Only keyCode and keyName are set; every other field keeps its default.
    static HotkeyData key(quint16 code, const char* name)
    {
        HotkeyData h;
        h.keyCode = code;
        h.keyName = QString::fromLatin1(name);
        return h;
    }

    QTemporaryDir dir;
    AppFileManager files{{dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache")),
                          dir.filePath(QStringLiteral("tmp"))}};
    UserPreferences preferences{files};
    NotificationCenter notifications;
    VirtualClock clock;
    TranscriptionState state;
    SimEventTap* keys = nullptr;
    std::unique_ptr<KeyMonitor> monitor;
    QStringList dictations;
    QStringList toasts;
};

TEST_F(ShortcutStep, WhileShownTheHotkeyLightsTheBoxOnlyAndLeavingClearsTheHandlers)
{
    auto model = make();
    // With nothing stored, the box shows Right Ctrl.
    EXPECT_EQ(model->currentHotkeyText(), QStringLiteral("Right Ctrl"));
    model->startKeyMonitoring();
    // While monitoring, the monitor is isolated, so the hotkey lights the step's box instead of
    // reaching the dictation handlers.
    EXPECT_TRUE(monitor->isolateCallback);
    keys->press(VirtualKey::Function);
    settle([&] { return model->isKeyPressed(); }, 200);
    EXPECT_TRUE(model->isKeyPressed());
    keys->release(VirtualKey::Function);
    settle([&] { return !model->isKeyPressed(); }, 200);
    EXPECT_FALSE(model->isKeyPressed());
    // A double tap only flashes the box.
    for (int i = 0; i < 2; ++i) {
        keys->press(VirtualKey::Function);
        clock.advance(50);
        keys->release(VirtualKey::Function);
    }
    settle();
    EXPECT_TRUE(dictations.isEmpty()) << "no dictation while the step is shown";

    // Stopping ends the isolation and also clears both dictation handlers.
    model->stopKeyMonitoring();
    EXPECT_FALSE(monitor->isolateCallback);
    EXPECT_FALSE(monitor->onFunctionKeyPress);
    EXPECT_FALSE(monitor->onFunctionKeyRelease);

    // A handler still queued when the model goes does nothing.
    model->startKeyMonitoring();
    keys->press(VirtualKey::Function);
    model.reset();
    settle();
    EXPECT_FALSE(monitor->isolateCallback) << "a page torn down gives the monitor back";
}

TEST_F(ShortcutStep, SaveReplacesOnlyTheFirstHotkeyAnnouncesThenToasts)
{
    struct Case
    {
        std::vector<HotkeyData> before;
        size_t sizeAfter;
    };
    const HotkeyData edited = key(VirtualKey::RightOption, "Right Option");
    // Trace: with no hotkeys, the edited key becomes the only entry. With three, only index 0 is
    // replaced, the size stays 3 and the second entry is untouched.
    const Case cases[] = {
        {{}, 1},
        {{key(VirtualKey::Function, "Fn"), key(VirtualKey::RightCommand, "Right Command"), edited}, 3}};
    for (const Case& c : cases) {
        preferences.update([&](Preferences& p) { p.hotkeyDataArray = c.before; });
        auto model = make();
        QStringList order;
        // The observer records whether a toast already exists when HotkeyDidChange is posted,
        // proving the post comes before the toast.
        notifications.addObserver(QStringLiteral("HotkeyDidChange"), model.get(), [&](const QVariantMap&) {
            order << QStringLiteral("posted")
                  << (toasts.isEmpty() ? QStringLiteral("no toast yet") : QString());
        });
        toasts.clear();
        EXPECT_TRUE(model->saveShortcut(edited));
        const Preferences& p = preferences.preferences();
        ASSERT_EQ(p.hotkeyDataArray.size(), c.sizeAfter);
        EXPECT_EQ(p.hotkeyDataArray[0], edited);
        // The single hotkeyData field mirrors the first entry.
        EXPECT_EQ(p.hotkeyData, edited);
        if (c.sizeAfter == 3) {
            EXPECT_EQ(p.hotkeyDataArray[1], c.before[1]);
        }
        EXPECT_EQ(order, (QStringList{"posted", "no toast yet"}));
        EXPECT_EQ(toasts,
                  QStringList{"Shortcut preference saved!|You will use this shortcut to start dictation.|4"});
        // The box text updates through queued work, hence the wait.
        settle([&] { return model->currentHotkeyText() == edited.displayString(); }, 200);
        EXPECT_EQ(model->currentHotkeyText(), edited.displayString()) << "the box follows the saved shortcut";
    }
    // A fresh store reads the last case's key from disk, so the save persisted.
    UserPreferences reread(files);
    EXPECT_EQ(reread.preferences().hotkeyData, edited);
}

TEST_F(ShortcutStep, SaveThatCannotBeWrittenShowsAnErrorToast)
{
    auto model = make();
    // A folder where the settings file belongs: no write can replace it, whoever runs the test.
    const QString path = preferences.preferencesURL();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(model->saveShortcut(key(VirtualKey::RightOption, "Right Option")));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].startsWith(QStringLiteral("Shortcut not saved|")));
}

} // namespace
