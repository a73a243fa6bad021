// Scripted key sequences through the key monitor on the sim keyboard, in virtual time.
#include "MonitorFixture.h"
#include "platform/foundation/Logger.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/sim/SimEventTap.h"

#include <gtest/gtest.h>

namespace tarrow {
namespace {

using Kind = Hotkey::Kind;
using Status = TranscriptionStatus::Kind;
constexpr quint16 Fn = VirtualKey::Function, Space = VirtualKey::Space, ROpt = VirtualKey::RightOption,
                  RCmd = VirtualKey::RightCommand, Esc = VirtualKey::Escape;

class KeyMonitorTest : public ::testing::Test
{
protected:
    KeyMonitorTest()
    {
        auto tap = std::make_unique<SimEventTap>();
        keys = tap.get();
        monitor = std::make_unique<KeyMonitor>(
            std::move(tap), [this] { return hotkeys; }, flags, clock);
        dictation.attach(*monitor);
    }
    // Presses and releases a key after `heldMs`; answers whether both events were swallowed.
    bool tap(quint16 key, qint64 heldMs = 100)
    {
        const bool down = keys->press(key);
        clock.advance(heldMs);
        return keys->release(key) && down;
    }
    QStringList& log() { return dictation.log; }

    VirtualClock clock;
    TranscriptionState flags;
    test::FakeDictation dictation;
    QList<Hotkey> hotkeys = {{{Fn}, Kind::dictation, true},
                             {{ROpt}, Kind::handsFreeToggle, true},
                             {{RCmd}, Kind::commandMode, true}};
    SimEventTap* keys = nullptr;
    std::unique_ptr<KeyMonitor> monitor;
};

TEST_F(KeyMonitorTest, HoldingTheDictationKeyStartsAndItsReleaseStops)
{
    EXPECT_TRUE(tap(Fn, 401));
    EXPECT_EQ(log(), (QStringList{"press", "release"}));
    EXPECT_TRUE(keys->delivered().isEmpty()); // both flags-changed events were swallowed
    // A press right after a long press is no double tap.
    EXPECT_TRUE(keys->press(Fn));
    EXPECT_EQ(log().last(), "press");
    EXPECT_NE(dictation.currentMode, TranscriptionMode::handsFree);
}

TEST_F(KeyMonitorTest, QuickTapIsCancelledWithoutUndoAfterTheTapTime)
{
    LogCapture lines;
    tap(Fn, 400); // exactly the quick-tap time still counts as a tap
    EXPECT_EQ(log(), QStringList{"press"});
    EXPECT_TRUE(flags.isQuickTap);
    clock.advance(399);
    EXPECT_EQ(log(), QStringList{"press"});
    clock.advance(1);
    EXPECT_EQ(log(), (QStringList{"press", "cancel(undo=0)"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Recording canceled")));
}

TEST_F(KeyMonitorTest, DoubleTapTurnsTheDictationHandsFreeUntilTheNextPress)
{
    tap(Fn);
    clock.advance(300);
    EXPECT_TRUE(tap(Fn)); // second press within the pending tap: hands-free; its release is ignored
    EXPECT_EQ(log(), (QStringList{"press", "mode=handsFree"}));
    EXPECT_TRUE(flags.isDoubleTap);
    EXPECT_TRUE(flags.isHandsFreeMode);
    EXPECT_FALSE(flags.isQuickTap);
    clock.advance(5000); // the cancel timer was stopped
    EXPECT_EQ(log().size(), 2);
    tap(Fn);
    EXPECT_EQ(log().last(), "release");
}

TEST_F(KeyMonitorTest, PressAfterTheTapCancelFiredStartsAFreshDictation)
{
    // The cancel has already run at 0.4 s: a press at 0.5 s must not turn the cancelled dictation
    // hands-free; it starts a new one.
    tap(Fn);
    clock.advance(500);
    keys->press(Fn);
    EXPECT_EQ(log(), (QStringList{"press", "cancel(undo=0)", "press"}));
    EXPECT_EQ(dictation.currentMode, TranscriptionMode::normal);
    clock.advance(1000);
    keys->release(Fn);
    EXPECT_EQ(log().last(), "release");
}

TEST_F(KeyMonitorTest, DictationKeyWhileRecordingFromAnotherHotkeyStopsIt)
{
    tap(RCmd, 1000); // command mode started and stopped by its own release
    EXPECT_EQ(log(), (QStringList{"mode=copilot", "press", "release"}));
    dictation.kind = Status::recording;
    EXPECT_TRUE(keys->press(Fn));
    EXPECT_EQ(log().last(), "release");
}

TEST_F(KeyMonitorTest, TranscribingIgnoresEveryHotkeyButStillSwallowsIt)
{
    dictation.kind = Status::transcribing;
    EXPECT_TRUE(tap(Fn, 1000));
    EXPECT_TRUE(tap(ROpt));
    EXPECT_TRUE(tap(RCmd));
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(KeyMonitorTest, HandsFreeToggleByStatusAndMode)
{
    struct Case
    {
        Status status;
        TranscriptionMode mode;
        QStringList expected;
    };
    const Case cases[] = {
        {Status::idle, TranscriptionMode::normal, {"press", "mode=handsFree"}},
        {Status::error, TranscriptionMode::normal, {"press", "mode=handsFree"}},
        {Status::recording, TranscriptionMode::normal, {"mode=handsFree"}},
        {Status::initializing, TranscriptionMode::copilot, {"mode=handsFree"}},
        {Status::recording, TranscriptionMode::handsFree, {"release"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        log().clear();
        dictation.kind = c.status;
        dictation.currentMode = c.mode;
        EXPECT_TRUE(tap(ROpt)); // the release never acts
        EXPECT_EQ(log(), c.expected);
    }
}

TEST_F(KeyMonitorTest, CommandModeByStatusAndMode)
{
    struct Case
    {
        Status status;
        TranscriptionMode mode;
        QStringList expected;
    };
    const Case cases[] = {
        {Status::completed, TranscriptionMode::normal, {"mode=copilot", "press", "release"}},
        {Status::recording, TranscriptionMode::normal, {"mode=copilot", "release"}},
        {Status::recording, TranscriptionMode::copilot, {"release", "release"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        log().clear();
        dictation.kind = c.status;
        dictation.currentMode = c.mode;
        EXPECT_TRUE(tap(RCmd));
        EXPECT_EQ(log(), c.expected);
    }
    EXPECT_TRUE(flags.isCopilotMode);
}

TEST_F(KeyMonitorTest, IsolatedCallbacksReportEveryHotkeyRaw)
{
    monitor->isolateCallback = true;
    EXPECT_TRUE(tap(ROpt));
    EXPECT_TRUE(tap(RCmd));
    EXPECT_TRUE(tap(Fn, 10));
    clock.advance(1000);
    EXPECT_EQ(log(), (QStringList{"press", "release", "press", "release", "press", "release"}));
}

TEST_F(KeyMonitorTest, EscapeCancelsOnlyARunningDictation)
{
    const std::pair<Status, bool> cases[] = {{Status::recording, true},    {Status::initializing, true},
                                             {Status::transcribing, true}, {Status::idle, false},
                                             {Status::completed, false},   {Status::error, false}};
    for (const auto& [status, cancels] : cases) {
        SCOPED_TRACE(int(status));
        log().clear();
        dictation.kind = status;
        EXPECT_EQ(keys->press(Esc), cancels);
        EXPECT_FALSE(keys->release(Esc));
        EXPECT_EQ(log(), cancels ? QStringList{"onCancel"} : QStringList{});
    }
    // No cancel handler installed: still swallowed while recording.
    monitor->onCancel = nullptr;
    dictation.kind = Status::recording;
    EXPECT_TRUE(keys->press(Esc));
}

// Escape ends the press it interrupts: neither the later release of a hold nor the pending
// cancel of a quick tap acts on the dictation the cancel already ended.
TEST_F(KeyMonitorTest, EscapeEndsThePressItInterrupts)
{
    const qint64 cases[] = {900, 100}; // a hold, a quick tap
    for (const qint64 heldMs : cases) {
        SCOPED_TRACE(heldMs);
        log().clear();
        dictation.kind = Status::idle;
        EXPECT_TRUE(keys->press(Fn));
        clock.advance(heldMs);
        if (heldMs > KeyMonitor::quickTapMs) {
            EXPECT_TRUE(keys->press(Esc));
            EXPECT_TRUE(keys->release(Fn));
        } else {
            EXPECT_TRUE(keys->release(Fn));
            EXPECT_TRUE(keys->press(Esc));
        }
        keys->release(Esc);
        dictation.kind = Status::completed; // what the cancel leaves
        clock.advance(1000);
        EXPECT_EQ(log(), (QStringList{"press", "onCancel"}));
    }
}

TEST_F(KeyMonitorTest, LockedSessionGetsEveryKeyAndNoHotkeyActs)
{
    // Typing a password into the lock screen while recording must neither start, stop nor
    // cancel anything, and every key reaches the lock screen.
    bool locked = true;
    monitor->isSessionLocked = [&] { return locked; };
    dictation.kind = Status::recording;
    EXPECT_FALSE(tap(Fn, 500));
    EXPECT_FALSE(keys->press(Esc));
    EXPECT_FALSE(keys->release(Esc));
    EXPECT_FALSE(tap(ROpt));
    EXPECT_TRUE(log().isEmpty()) << log().join(',').toStdString();

    // Fn pressed on the lock screen and released after unlocking is no hotkey release.
    EXPECT_FALSE(keys->press(Fn));
    locked = false;
    keys->release(Fn);
    EXPECT_TRUE(log().isEmpty()) << log().join(',').toStdString();
    dictation.kind = Status::idle;
    EXPECT_TRUE(tap(Fn, 500));
    EXPECT_EQ(log(), (QStringList{"press", "release"}));
}

TEST_F(KeyMonitorTest, ReturnIsReportedWithShiftAndPasses)
{
    EXPECT_FALSE(keys->press(VirtualKey::Return));
    keys->release(VirtualKey::Return);
    keys->press(VirtualKey::Shift);
    EXPECT_FALSE(keys->press(VirtualKey::Return));
    EXPECT_EQ(log(), (QStringList{"enter(shift=0)", "enter(shift=1)"}));
}

TEST_F(KeyMonitorTest, GlobeKeyIsSwallowedOnlyWhenAHotkeyUsesFn)
{
    EXPECT_TRUE(keys->press(VirtualKey::Globe));
    hotkeys = {{{ROpt}, Kind::dictation, true}};
    EXPECT_FALSE(keys->press(VirtualKey::Globe));
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(KeyMonitorTest, AutoRepeatIsSwallowedOnlyWhenTheHeldKeysAreExactlyAHotkey)
{
    hotkeys = {{{VirtualKey::Control, Space}, Kind::dictation, true}};
    keys->press(VirtualKey::Control);
    EXPECT_TRUE(keys->press(Space));
    EXPECT_TRUE(keys->repeat(Space));
    keys->press(VirtualKey::Shift);
    EXPECT_FALSE(keys->repeat(Space)); // an extra key is held
    EXPECT_EQ(log(), QStringList{"press"});
    EXPECT_FALSE(keys->repeat(VirtualKey::A));
}

TEST_F(KeyMonitorTest, HotkeyChangesApplyFromTheNextEventAndReachTheTapsGrabs)
{
    EXPECT_EQ(keys->swallowableKeys(), (QSet<quint16>{Fn, ROpt, RCmd, Esc, VirtualKey::Globe}));
    hotkeys = {{{VirtualKey::Control, Space}, Kind::dictation, true}};
    EXPECT_FALSE(tap(Fn));
    monitor->refreshSwallowableKeys();
    EXPECT_EQ(keys->swallowableKeys(), (QSet<quint16>{VirtualKey::Control, Space, Esc}));
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(KeyMonitorTest, TapLifecycleAcrossFailureSleepAndSystemDisable)
{
    LogCapture lines;
    monitor->sleep();
    EXPECT_FALSE(keys->isInstalled());
    EXPECT_FALSE(keys->press(Fn));
    keys->release(Fn);
    EXPECT_TRUE(log().isEmpty());

    keys->setInstallFails(true);
    monitor->wake();
    EXPECT_TRUE(lines.contains(QStringLiteral("🔴 Failed to create event tap – check accessibility perms.")));
    keys->setInstallFails(false);
    monitor->wake();
    EXPECT_TRUE(tap(Fn, 500));
    EXPECT_EQ(log(), (QStringList{"press", "release"}));

    keys->disableBySystem();
    EXPECT_TRUE(keys->isEnabled());
    EXPECT_TRUE(lines.contains(QStringLiteral("🔄 Event tap was disabled by system, re-enabled it")));

    const int installs = keys->installCount();
    keys->setReenableFails(true);
    keys->disableBySystem();
    EXPECT_TRUE(lines.contains(QStringLiteral("Event tap re-enable failed")));
    keys->setReenableFails(false);
    QCoreApplication::processEvents(); // the reinstall is queued on the main loop
    EXPECT_EQ(keys->installCount(), installs + 1);
    EXPECT_TRUE(keys->isEnabled());
}

// Nobody signed in: no tap, every key reaches the applications and nothing records. Signing out in
// the middle of a dictation ends it without a result, and a later arming starts from no held keys.
TEST_F(KeyMonitorTest, DisarmedNoTapIsInstalledAndNothingRecordsSigningOutEndsTheDictation)
{
    auto tap = std::make_unique<SimEventTap>();
    SimEventTap* unarmedKeys = tap.get();
    KeyMonitor unarmed(
        std::move(tap), [this] { return hotkeys; }, flags, clock, nullptr, false);
    dictation.attach(unarmed);
    EXPECT_FALSE(unarmedKeys->isInstalled());
    EXPECT_FALSE(unarmedKeys->press(Fn));
    unarmedKeys->release(Fn);
    unarmed.wake(); // a wake does not arm it either
    EXPECT_FALSE(unarmedKeys->isInstalled());
    EXPECT_TRUE(log().isEmpty());

    unarmed.setArmed(true);
    EXPECT_TRUE(unarmedKeys->isInstalled());
    EXPECT_TRUE(unarmedKeys->press(Fn));
    EXPECT_EQ(log(), QStringList{"press"});
    unarmed.setArmed(false);
    EXPECT_FALSE(unarmedKeys->isInstalled());
    EXPECT_EQ(log(), (QStringList{"press", "cancel(undo=0)"}));
    EXPECT_FALSE(unarmedKeys->release(Fn));

    unarmed.setArmed(true);
    EXPECT_TRUE(unarmed.state().pressed.isEmpty());
    clock.advance(1000);
    EXPECT_TRUE(unarmedKeys->press(Fn));
    clock.advance(500);
    EXPECT_TRUE(unarmedKeys->release(Fn));
    EXPECT_EQ(log(), (QStringList{"press", "cancel(undo=0)", "press", "release"}));
}

} // namespace
} // namespace tarrow
