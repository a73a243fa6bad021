// The hotkey recorder on the real X11 keyboard of a private Xvfb: while it records, keys held with
// xdotool reach neither the focused window nor the dictation hotkeys; afterwards typing reaches the
// window again. A keyboard another client holds is waited for, then the recording stops with a toast.
#include "FocusedWindow.h"
#include "X11MonitorFixture.h"
#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "desktop/hotkeys/HotkeyRecorderModel.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/linux/X11SwallowAllTap.h"

#include <QTest>

namespace tarrow {
namespace {

using test::waitUntil;

using HotkeyRecorderOnX11 = test::X11MonitorFixture;

TEST_F(HotkeyRecorderOnX11, RecordingKeepsEveryKeyFromTheWindowAndTheMonitor)
{
    // Control+Option+Space is also the dictation hotkey: recording it must not start a dictation.
    startMonitor(
        {{{VirtualKey::Control, VirtualKey::Option, VirtualKey::Space}, Hotkey::Kind::dictation, true}});
    HotkeyRecorderHub hub([&] { return platform->createSwallowAllEventTap(); }, &monitor->eventTap(), clock,
                          {});
    HotkeyRecorderModel model(&hub);

    model.startRecording();
    ASSERT_TRUE(xdotool({"keydown", "Control_L"}));
    ASSERT_TRUE(xdotool({"keydown", "Alt_L"}));
    ASSERT_TRUE(xdotool({"keydown", "space"}));
    ASSERT_TRUE(waitUntil([&] { return model.currentDisplay() == QStringLiteral("Ctrl + Alt + Space"); }))
        << model.currentDisplay().toStdString();
    ASSERT_TRUE(xdotool({"key", "a"}));
    ASSERT_TRUE(xdotool({"keyup", "space"}));
    ASSERT_TRUE(xdotool({"keyup", "Alt_L"}));
    ASSERT_TRUE(xdotool({"keyup", "Control_L"}));
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(10);
        return !model.isRecording();
    }));
    EXPECT_TRUE(dictation.log.isEmpty()) << dictation.log.join(',').toStdString();
    EXPECT_TRUE(app->pressed().isEmpty()) << app->pressed().join(',').toStdString();

    // Afterwards the keyboard is the window's again, and the monitor listens.
    ASSERT_TRUE(xdotool({"key", "b"}));
    ASSERT_TRUE(waitUntil([&] { return !app->pressed().isEmpty(); }));
    EXPECT_EQ(app->pressed(), QStringList{"b"});
    EXPECT_TRUE(monitor->eventTap().isEnabled());
}

// Right Ctrl is the key that plays Fn: recorded alone it is the Fn binding (so recording the
// dictation key again is a duplicate), and in a chord it is stored as the key that was pressed.
// The keys go in by keycode: "xdotool keydown Control_R" presses Control_L (37) first by itself.
TEST_F(HotkeyRecorderOnX11, RightCtrlIsStoredAsTheKeyPressedAndSeenByTheDuplicateRule)
{
    startMonitor({});
    QStringList toasts;
    HotkeyRecorderHub hub([&] { return platform->createSwallowAllEventTap(); }, &monitor->eventTap(), clock,
                          [&](const QString& title, const QString&) { toasts << title; });
    HotkeyRecorderModel model(&hub);
    const auto record = [&](const QStringList& keys) {
        model.startRecording();
        for (const QString& key : keys)
            EXPECT_TRUE(xdotool({"keydown", key}));
        EXPECT_TRUE(waitUntil([&] { return model.recordedHotkey().has_value(); }));
        QTest::qWait(100); // every press in
        for (auto it = keys.crbegin(); it != keys.crend(); ++it)
            EXPECT_TRUE(xdotool({"keyup", *it}));
        EXPECT_TRUE(waitUntil([&] {
            clock.advance(10);
            return !model.isRecording();
        }));
        return model.recordedHotkey().value_or(HotkeyData{});
    };

    const HotkeyData fn = record({"105"});
    EXPECT_EQ(fn.keyCode, VirtualKey::Function);
    EXPECT_EQ(fn.keyName, defaultFnHotkey().keyName);
    EXPECT_TRUE(fn.additionalModifiers.empty()) << fn.additionalModifiers.size();
    EXPECT_TRUE(toasts.isEmpty());

    const HotkeyData chord = record({"105", "Shift_L", "k"});
    EXPECT_EQ(chord.keyCode, VirtualKey::Function);
    EXPECT_EQ(chord.additionalModifiers, std::vector<std::uint16_t>{VirtualKey::Shift});
    const HotkeyData left = record({"37", "Shift_L", "k"});
    EXPECT_EQ(left.keyCode, VirtualKey::Control);
    EXPECT_EQ(left.keyName, QStringLiteral("Left Control"));
    EXPECT_EQ(left.additionalModifiers, std::vector<std::uint16_t>{VirtualKey::Shift});

    model.setExistingHotkeys({defaultFnHotkey()});
    record({"105"});
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Duplicate Hotkey")});
}

// Each modifier pressed and released alone, by keycode as a keyboard sends it, records that key
// alone. Typed by name, xdotool holds the left key of a pair around a right one (Control_R goes in
// as Control_L, Control_R, then both up in that order): that is a chord of two, and the release
// of the left key, whose bit the right one still holds, ends it. Escape first cancels, and
// neither half of it reaches the window.
TEST_F(HotkeyRecorderOnX11, EachModifierAloneRecordsThatKeyAndEscapeCancels)
{
    startMonitor({});
    QStringList toasts;
    HotkeyRecorderHub hub([&] { return platform->createSwallowAllEventTap(); }, &monitor->eventTap(), clock,
                          [&](const QString& title, const QString&) { toasts << title; });
    HotkeyRecorderModel model(&hub);
    const struct
    {
        const char* key;
        const char* shown;
    } cases[] = {
        {"105", "Right Ctrl"},
        {"37", "Ctrl"},
        {"50", "Shift"},
        {"62", "Right Shift"},
        {"64", "Alt"},
        {"108", "Right Alt"},
        {"133", "Super"},
        {"134", "Right Super"},
        {"Control_R", "Ctrl + Right Ctrl"},
        {"Shift_R", "Shift + Right Shift"},
        {"Alt_R", "Alt + Right Alt"},
        {"Super_R", "Super + Right Super"},
    };
    for (const auto& c : cases) {
        model.startRecording();
        ASSERT_TRUE(xdotool({"key", c.key}));
        EXPECT_TRUE(waitUntil([&] {
            clock.advance(10);
            return !model.isRecording();
        })) << c.key;
        model.stopRecording();
        EXPECT_EQ(model.recordedHotkey().value_or(HotkeyData{}).displayString().toStdString(), c.shown)
            << c.key;
    }
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(',').toStdString();

    int cancelled = 0;
    QObject::connect(&model, &HotkeyRecorderModel::recordingCancelled, [&] { ++cancelled; });
    model.startRecording();
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(waitUntil([&] { return !model.isRecording(); }));
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(model.recordedHotkey());
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(',').toStdString();
    ASSERT_TRUE(xdotool({"key", "b"}));
    ASSERT_TRUE(waitUntil([&] { return !app->pressed().isEmpty(); }));
    EXPECT_EQ(app->pressed(), QStringList{"b"});
}

TEST_F(HotkeyRecorderOnX11, KeyboardHeldByAnotherClientIsWaitedForThenTheRecordingStopsAndSaysSo)
{
    startMonitor({});
    QStringList toasts;
    HotkeyRecorderHub hub([&] { return platform->createSwallowAllEventTap(); }, &monitor->eventTap(), clock,
                          [&](const QString& title, const QString&) { toasts << title; });
    HotkeyRecorderModel model(&hub);

    // A menu open elsewhere for a moment: the grab is retried and taken once it is free.
    {
        auto menu = std::make_unique<test::KeyboardGrabber>(server.display());
        ASSERT_TRUE(menu->active());
        model.startRecording();
        QTest::qWait(250);
        menu.reset();
    }
    auto* tap = qobject_cast<X11SwallowAllTap*>(hub.tap());
    ASSERT_TRUE(tap);
    EXPECT_TRUE(waitUntil([&] { return tap->isGrabbing(); }, X11SwallowAllTap::kGrabRetryMs * 5));
    ASSERT_TRUE(xdotool({"key", "Shift_L"}));
    EXPECT_TRUE(waitUntil([&] {
        clock.advance(10);
        return !model.isRecording();
    }));
    EXPECT_EQ(model.recordedHotkey().value_or(HotkeyData{}).keyCode, VirtualKey::Shift);
    EXPECT_TRUE(app->pressed().isEmpty()) << app->pressed().join(',').toStdString();
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(',').toStdString();

    // Held for good: the user is told, and the recorder no longer records keys that reach the window.
    test::KeyboardGrabber locker(server.display());
    ASSERT_TRUE(locker.active());
    model.startRecording();
    EXPECT_TRUE(waitUntil([&] { return !model.isRecording(); },
                          X11SwallowAllTap::kGrabRetryMs * X11SwallowAllTap::kGrabAttempts + 5000));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Keyboard Unavailable")});
    EXPECT_TRUE(monitor->eventTap().isEnabled()) << "the dictation hotkeys work again";
}

} // namespace
} // namespace tarrow
