// Recording a hotkey on the sim keyboard in virtual time: the combination rules, the duplicate
// check, the error toasts, and the shared tap that swallows every key while any recorder records.
#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "desktop/hotkeys/HotkeyRecorderModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/sim/SimEventTap.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace tarrow {
namespace {

// Short names for the virtual keys the cases press; as the expected texts show, the recorder
// displays Fn as Right Ctrl, Opt as Alt and Cmd as Super.
constexpr quint16 Fn = VirtualKey::Function, Ctrl = VirtualKey::Control, Opt = VirtualKey::Option,
                  Cmd = VirtualKey::Command, Shift = VirtualKey::Shift, Space = VirtualKey::Space;

// Each test gets one hub and one model wired to a fresh virtual clock. The hub creates its
// swallowing tap through the lambda below, while monitorTap is the tap the tests expect the hub to
// disable during a recording.
class HotkeyRecorderTest : public ::testing::Test
{
protected:
    // The tap factory runs only when recording starts, so tap stays null until the first
    // startRecording. The toast callback joins title and message with " / " so each toast can be
    // checked as a single string.
    HotkeyRecorderTest()
        : hub(
              [this]() -> std::unique_ptr<EventTap> {
                  // A null tap is how the failure path is reached;
                  // FailedTapLeavesTheFieldWaitingUntilClicked expects the model to keep recording
                  // anyway.
                  if (tapFails) return nullptr;
                  auto made = std::make_unique<SimEventTap>();
                  // The hub takes ownership through the unique_ptr; the fixture keeps only a
                  // QPointer, which becomes null if the hub deletes the tap object.
                  tap = made.get();
                  return made;
              },
              &monitorTap, clock, [this](const QString& t, const QString& m) { toasts << t + " / " + m; }),
          model(&hub)
    {
        // Counts HotkeyDidChange posts; each finished recording that sets a binding is expected to
        // post exactly once, and a refusal or a cancel never.
        NotificationCenter::shared().addObserver(QString::fromLatin1(Notifications::HotkeyDidChange),
                                                 &observer, [this](const QVariantMap&) { ++changes; });
        // Updated on every hotkeyUpdated, so bound follows the combination while keys are still
        // held, not only the final result.
        QObject::connect(&model, &HotkeyRecorderModel::hotkeyUpdated, &observer,
                         [this](const QVariant& h) { bound = h.value<HotkeyData>(); });
        QObject::connect(&model, &HotkeyRecorderModel::invalidCombination, &observer, [this] { ++invalid; });
    }

    VirtualClock clock;
    SimEventTap monitorTap;
    QPointer<SimEventTap> tap;
    bool tapFails = false;
    QStringList toasts;
    // Declared after the clock, monitorTap, tap, tapFails and toasts that its lambdas and
    // arguments use, so those exist first and outlive it; the model takes the hub's address and is
    // destroyed before it.
    HotkeyRecorderHub hub;
    HotkeyRecorderModel model;
    QObject observer;
    std::optional<HotkeyData> bound;
    int changes = 0;
    int invalid = 0;
};

TEST_F(HotkeyRecorderTest, FnAloneIsRecordedAndEndsOnRelease)
{
    model.startRecording();
    EXPECT_EQ(model.currentDisplay(), "Press key(s)");
    ASSERT_TRUE(tap);
    tap->press(Fn);
    EXPECT_EQ(model.currentDisplay(), "Right Ctrl");
    ASSERT_TRUE(bound);
    EXPECT_EQ(*bound, defaultFnHotkey());
    tap->release(Fn);
    // The recording stops 100 ms after the release: it is still recording at 99 ms and has stopped
    // at 100 ms.
    clock.advance(99);
    EXPECT_TRUE(model.isRecording());
    clock.advance(1);
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(toasts.isEmpty());
}

// The first key pressed becomes keyCode, the later modifiers go into additionalModifiers and other
// keys into nonModifierKeys, all in press order.
TEST_F(HotkeyRecorderTest, CombinationFollowsPressOrderAndTheFirstKeyEndsIt)
{
    model.startRecording();
    tap->press(Ctrl);
    tap->press(Opt);
    tap->press(Space);
    EXPECT_EQ(model.currentDisplay(), "Ctrl + Alt + Space");
    tap->release(Space); // not the first key: the combination stays
    tap->release(Opt);
    // Half a second after the later keys are released, the recording is still running: only the
    // release of the first key starts the 100 ms stop.
    clock.advance(500);
    EXPECT_TRUE(model.isRecording());
    tap->release(Ctrl);
    clock.advance(100);
    EXPECT_FALSE(model.isRecording());
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->keyCode, Ctrl);
    EXPECT_EQ(bound->additionalModifiers, std::vector<std::uint16_t>{Opt});
    EXPECT_EQ(bound->nonModifierKeys, std::vector<std::uint16_t>{Space});
    EXPECT_EQ(changes, 1);
}

TEST_F(HotkeyRecorderTest, RuleBreaksShowAToastAndStopHalfASecondLater)
{
    const QString noModifier = "Hotkey Binding Error / You must include at least one modifier key (Right "
                               "Ctrl, Ctrl, Alt, Super, Shift)";
    // A key with no modifier is refused on the press itself, and the recording stops 500 ms later
    // with nothing announced.
    model.startRecording();
    tap->press(Space);
    EXPECT_EQ(toasts, QStringList{noModifier});
    EXPECT_EQ(invalid, 1);
    clock.advance(499);
    EXPECT_TRUE(model.isRecording());
    clock.advance(1);
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(changes, 0);

    // Released before the stop: the release ends it, with nothing recorded, and announces it.
    model.startRecording();
    tap->press(Space);
    tap->release(Space);
    clock.advance(100);
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(changes, 1);
    // No second announcement follows once the release has ended the recording, even though the
    // refusal's half-second stop was still pending.
    clock.advance(1000);
    EXPECT_EQ(changes, 1);

    toasts.clear();
    model.startRecording();
    // Three modifiers is the limit; the fourth, Cmd, is refused with a toast and does not appear
    // in the display.
    for (quint16 key : {Ctrl, Opt, Shift})
        tap->press(key);
    tap->press(Cmd);
    EXPECT_EQ(toasts, QStringList{"Hotkey Binding Error / You cannot bind more than 3 modifier keys"});
    EXPECT_EQ(model.currentDisplay(), "Ctrl + Alt + Shift");
}

// The caps and the refusal name keys as a Linux keyboard prints them, never Apple's keys.
TEST_F(HotkeyRecorderTest, CapsAndTheRefusalNameThisDesktopsKeys)
{
    const struct
    {
        std::vector<quint16> keys;
        QString shown;
    } cases[] = {
        {{Ctrl, Opt, Cmd}, "Ctrl + Alt + Super"},
        {{VirtualKey::RightOption, VirtualKey::RightShift, VirtualKey::RightCommand},
         "Right Alt + Right Shift + Right Super"},
        {{Shift, Fn, VirtualKey::A}, "Shift + Right Ctrl + A"},
    };
    QStringList seen;
    // Releasing every key and waiting a full second ends each recording, so the next case starts
    // from a clean recorder.
    for (const auto& c : cases) {
        model.startRecording();
        for (quint16 key : c.keys)
            tap->press(key);
        EXPECT_EQ(model.currentDisplay(), c.shown);
        seen << model.currentDisplay();
        for (quint16 key : c.keys)
            tap->release(key);
        clock.advance(1000);
        ASSERT_FALSE(model.isRecording()) << c.shown.toStdString();
    }
    model.startRecording();
    tap->press(Space);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].endsWith("modifier key (Right Ctrl, Ctrl, Alt, Super, Shift)"))
        << toasts[0].toStdString();
    seen << toasts;
    // The display texts and the refusal toast, joined together, must contain none of these names
    // or symbols.
    for (const char* mac :
         {"Opt", "Cmd", "Command", "Option", "Function", "F5", "\u2318", "\u2325", "\u2303"})
        EXPECT_FALSE(seen.join('\n').contains(QString::fromUtf8(mac))) << mac;
}

TEST_F(HotkeyRecorderTest, DuplicatesAreTheSameKeySet)
{
    // The single existing binding every case is compared against: Ctrl as the main key with Opt as
    // an additional modifier.
    const HotkeyData ctrlOpt = *makeModifierHotkey(Ctrl, {Opt}, {});
    struct Case
    {
        const char* name;
        QList<quint16> presses;
        QString type;
        QString toast; // empty: accepted
    };
    // Matching is on the set of keys: Opt then Ctrl is a duplicate of Ctrl then Opt, but adding a
    // key or dropping one gives a new binding.
    const QList<Case> cases{
        {"same keys",
         {Ctrl, Opt},
         "another hotkey",
         "Duplicate Hotkey / This hotkey is already used for another hotkey"},
        {"other main key fires alike", {Opt, Ctrl}, "", "Duplicate Hotkey / This hotkey is already in use"},
        {"an extra key makes it new", {Ctrl, Opt, Space}, "", ""},
        {"a subset is new", {Ctrl}, "", ""},
    };
    for (const Case& c : cases) {
        toasts.clear();
        model.setExistingHotkeys({ctrlOpt});
        // A non-empty type is named in the duplicate toast; an empty type gives the generic
        // wording.
        model.setHotkeyType(c.type);
        model.startRecording();
        for (quint16 key : c.presses)
            tap->press(key);
        for (quint16 key : c.presses)
            tap->release(key);
        clock.advance(100);
        // The duplicate toast is expected by 100 ms after the releases, and 500 ms more ends the
        // recording in every case.
        EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList{} : QStringList{c.toast}) << c.name;
        clock.advance(500);
        EXPECT_FALSE(model.isRecording()) << c.name;
    }
}

// A modifier pressed and released alone records that key alone. The flag bit does not tell a
// release from a press: Left and Right Shift (Alt, Super) share one, so a release while the other
// key of the pair is held still shows it. A tool that types a right-hand key by name (xdotool)
// holds the left one around it, which must end as a chord of the two.
TEST_F(HotkeyRecorderTest, EachModifierAloneRecordsThatKeyAndAPairEndsOnTheFirstRelease)
{
    constexpr quint16 RShift = VirtualKey::RightShift, ROpt = VirtualKey::RightOption,
                      RCmd = VirtualKey::RightCommand;
    const struct
    {
        QList<quint16> presses, releases;
        QString shown;
    } cases[] = {
        {{Fn}, {Fn}, "Right Ctrl"},
        {{Ctrl}, {Ctrl}, "Ctrl"},
        {{Shift}, {Shift}, "Shift"},
        {{RShift}, {RShift}, "Right Shift"},
        {{Opt}, {Opt}, "Alt"},
        {{ROpt}, {ROpt}, "Right Alt"},
        {{Cmd}, {Cmd}, "Super"},
        {{RCmd}, {RCmd}, "Right Super"},
        {{Ctrl, Fn}, {Ctrl, Fn}, "Ctrl + Right Ctrl"},
        {{Shift, RShift}, {Shift, RShift}, "Shift + Right Shift"},
        {{RShift, Shift}, {RShift, Shift}, "Right Shift + Shift"},
        {{Opt, ROpt}, {Opt, ROpt}, "Alt + Right Alt"},
        {{Cmd, RCmd}, {Cmd, RCmd}, "Super + Right Super"},
    };
    // bound is reset and changes is captured before each case, so each case checks only its own
    // result and its single announcement.
    for (const auto& c : cases) {
        const std::string name = c.shown.toStdString();
        bound.reset();
        const int changesBefore = changes;
        model.startRecording();
        for (quint16 key : c.presses)
            tap->press(key);
        for (quint16 key : c.releases)
            tap->release(key);
        // One duplicate-check interval after the last release is enough for every case to finish
        // recording.
        clock.advance(HotkeyRecorderModel::kDuplicateCheckMs);
        EXPECT_FALSE(model.isRecording()) << name;
        EXPECT_EQ(changes, changesBefore + 1) << name;
        ASSERT_TRUE(bound) << name;
        EXPECT_EQ(bound->keyCode, c.presses.first()) << name;
        EXPECT_EQ(bound->displayString(), c.shown);
        model.stopRecording();
    }
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join('\n').toStdString();

    // A release whose flags still carry the key's own bit is a release all the same.
    model.startRecording();
    // Two flag events for Fn, both carrying the Function flag: the first is taken as the press and
    // the second as its release, so the recording ends with Fn alone.
    tap->post({KeyEventType::FlagsChanged, Fn, ModifierFlag::Function, false});
    tap->post({KeyEventType::FlagsChanged, Fn, ModifierFlag::Function, false});
    clock.advance(HotkeyRecorderModel::kDuplicateCheckMs);
    EXPECT_FALSE(model.isRecording());
    // value_or makes a missing result fail the comparison instead of throwing.
    EXPECT_EQ(model.recordedHotkey().value_or(HotkeyData{}), defaultFnHotkey());
}

// Escape before any other key is the keyboard's way out: the recording stops, the binding keeps
// what it held, no toast, no refusal, nothing announced. After a modifier it is a key like others.
TEST_F(HotkeyRecorderTest, EscapeFirstCancelsAndAfterAModifierIsRecorded)
{
    int cancelled = 0;
    QObject::connect(&model, &HotkeyRecorderModel::recordingCancelled, &observer, [&] { ++cancelled; });
    model.startRecording();
    // The press returns true, meaning it is swallowed, and the recording ends on the press itself
    // without waiting for the release.
    EXPECT_TRUE(tap->press(VirtualKey::Escape)) << "kept from the focused window";
    EXPECT_FALSE(model.isRecording());
    tap->release(VirtualKey::Escape);
    // A full second later there is still no binding, refusal, toast or announcement, and the
    // cancel signal fired only once.
    clock.advance(1000);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(bound);
    EXPECT_EQ(invalid, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join('\n').toStdString();

    model.startRecording();
    // Once a modifier is held, Escape is recorded as an ordinary key rather than cancelling.
    tap->press(Ctrl);
    tap->press(VirtualKey::Escape);
    tap->release(VirtualKey::Escape);
    tap->release(Ctrl);
    clock.advance(HotkeyRecorderModel::kDuplicateCheckMs);
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(cancelled, 1);
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->displayString(), "Ctrl + Escape");
    EXPECT_EQ(changes, 1);
}

TEST_F(HotkeyRecorderTest, FnArrowKeysChangeNothing)
{
    // With Fn held, keys 179 and 180 add nothing: the display stays Right Ctrl and no non-modifier
    // key is stored.
    model.startRecording();
    tap->press(Fn);
    tap->press(179);
    tap->release(179);
    tap->press(180);
    EXPECT_EQ(model.currentDisplay(), "Right Ctrl");
    EXPECT_TRUE(bound->nonModifierKeys.empty());
}

// Both recorders share the hub's single tap. Presses return true and nothing is delivered, so keys
// reach no window while any recorder is recording.
TEST_F(HotkeyRecorderTest, SwallowsEveryKeyAndSilencesTheMonitorWhileAnyRecords)
{
    HotkeyRecorderModel second(&hub);
    model.startRecording();
    second.startRecording();
    EXPECT_FALSE(monitorTap.isEnabled());
    ASSERT_TRUE(tap && tap->isInstalled());
    EXPECT_TRUE(tap->press(Ctrl));
    EXPECT_TRUE(tap->press(VirtualKey::A));
    EXPECT_TRUE(tap->delivered().isEmpty());
    // Both recorders see every key.
    EXPECT_EQ(model.currentDisplay(), second.currentDisplay());
    EXPECT_EQ(model.currentDisplay(), "Ctrl + A");

    // Stopping one of two recorders keeps the tap installed and the monitor disabled; only when
    // the last recorder stops is the tap removed and the monitor re-enabled.
    model.stopRecording();
    EXPECT_TRUE(tap->isInstalled());
    EXPECT_FALSE(monitorTap.isEnabled());
    second.stopRecording();
    EXPECT_FALSE(tap->isInstalled());
    EXPECT_TRUE(monitorTap.isEnabled());

    // A recorder that goes away while recording gives the keyboard back too.
    auto third = std::make_unique<HotkeyRecorderModel>(&hub);
    third->startRecording();
    EXPECT_TRUE(tap->isInstalled());
    // Destroying a model mid-recording releases its hold on the tap just as stopRecording does.
    third.reset();
    EXPECT_FALSE(tap->isInstalled());
    EXPECT_TRUE(monitorTap.isEnabled());
}

TEST_F(HotkeyRecorderTest, FailedTapLeavesTheFieldWaitingUntilClicked)
{
    // Recording still starts without a tap: the field keeps showing the prompt until
    // stopRecording, and the monitor tap is left enabled.
    tapFails = true;
    model.startRecording();
    EXPECT_TRUE(model.isRecording());
    EXPECT_EQ(model.currentDisplay(), "Press key(s)");
    model.stopRecording();
    EXPECT_FALSE(model.isRecording());
    EXPECT_TRUE(monitorTap.isEnabled());
}

} // namespace
} // namespace tarrow
