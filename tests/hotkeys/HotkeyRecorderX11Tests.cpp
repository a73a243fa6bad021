// The hotkey recorder on the real X11 keyboard of a private Xvfb: while it records, keys held with
// xdotool reach neither the focused window nor the dictation hotkeys; afterwards typing reaches the
// window again.
#include "X11MonitorFixture.h"
#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "desktop/hotkeys/HotkeyRecorderModel.h"
#include "platform/input/KeyCodes.h"

namespace tarrow {
namespace {

using test::waitUntil;

using HotkeyRecorderOnX11 = test::X11MonitorFixture;

TEST_F(HotkeyRecorderOnX11, RecordingKeepsEveryKeyFromTheWindowAndTheMonitor)
{
    // Control+Option+Space is also the dictation hotkey: recording it must not start a dictation.
    startMonitor({{{VirtualKey::Control, VirtualKey::Option, VirtualKey::Space}, Hotkey::Kind::dictation, true}});
    HotkeyRecorderHub hub([&] { return platform->createSwallowAllEventTap(); }, &monitor->eventTap(), clock,
                          {});
    HotkeyRecorderModel model(&hub);

    model.startRecording();
    ASSERT_TRUE(xdotool({"keydown", "Control_L"}));
    ASSERT_TRUE(xdotool({"keydown", "Alt_L"}));
    ASSERT_TRUE(xdotool({"keydown", "space"}));
    ASSERT_TRUE(waitUntil([&] { return model.currentDisplay() == QStringLiteral("⌃ Ctrl + ⌥ Opt + Space"); }))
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

} // namespace
} // namespace tarrow
