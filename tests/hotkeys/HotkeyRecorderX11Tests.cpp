// The hotkey recorder on the real X11 keyboard of a private Xvfb: while it records, keys held with
// xdotool reach neither the focused window nor the dictation hotkeys; afterwards typing reaches the
// window again.
#include "FocusedWindow.h"
#include "MonitorFixture.h"
#include "XvfbServer.h"
#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "desktop/hotkeys/HotkeyRecorderModel.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace tarrow {
namespace {

using test::waitUntil;

TEST(HotkeyRecorderOnX11, RecordingKeepsEveryKeyFromTheWindowAndTheMonitor)
{
    if (!test::XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    test::XvfbServer server;
    ASSERT_TRUE(server.start());
    test::FocusedWindow app(server.display());
    X11InputPlatform platform(server.display());
    VirtualClock clock;
    TranscriptionState flags;
    test::FakeDictation dictation;
    // Control+Option+Space is also the dictation hotkey: recording it must not start a dictation.
    KeyMonitor monitor(
        platform.createEventTap(),
        [] {
            return QList<Hotkey>{{{VirtualKey::Control, VirtualKey::Option, VirtualKey::Space},
                                  Hotkey::Kind::dictation,
                                  true}};
        },
        flags, clock);
    dictation.attach(monitor);
    HotkeyRecorderHub hub([&] { return platform.createSwallowAllEventTap(); }, &monitor.eventTap(), clock,
                          {});
    HotkeyRecorderModel model(&hub);
    const auto xdotool = [&](QStringList args) { return server.run(QStringLiteral("xdotool"), args); };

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
    EXPECT_TRUE(app.pressed().isEmpty()) << app.pressed().join(',').toStdString();

    // Afterwards the keyboard is the window's again, and the monitor listens.
    ASSERT_TRUE(xdotool({"key", "b"}));
    ASSERT_TRUE(waitUntil([&] { return !app.pressed().isEmpty(); }));
    EXPECT_EQ(app.pressed(), QStringList{"b"});
    EXPECT_TRUE(monitor.eventTap().isEnabled());
}

} // namespace
} // namespace tarrow
