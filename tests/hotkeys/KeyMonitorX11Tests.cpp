// The key monitor on the real X11 tap of a private Xvfb: keys held with xdotool drive it, and the
// focused window sees exactly the keys that must not be swallowed.
#include "FocusedWindow.h"
#include "MonitorFixture.h"
#include "XvfbServer.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace tarrow {
namespace {

using test::waitUntil;

TEST(KeyMonitorOnX11, RightCtrlPlaysFnAndIsSwallowedWhileOtherKeysPass)
{
    if (!test::XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    test::XvfbServer server;
    ASSERT_TRUE(server.start());
    test::FocusedWindow app(server.display());
    X11InputPlatform platform(server.display());
    VirtualClock clock;
    TranscriptionState flags;
    test::FakeDictation dictation;
    KeyMonitor monitor(
        platform.createEventTap(),
        [] {
            return QList<Hotkey>{{{VirtualKey::Function}, Hotkey::Kind::dictation, true}};
        },
        flags, clock);
    dictation.attach(monitor);
    const auto xdotool = [&](QStringList args) { return server.run(QStringLiteral("xdotool"), args); };

    ASSERT_TRUE(xdotool({"keydown", "105"})); // Right Ctrl
    ASSERT_TRUE(waitUntil([&] { return dictation.log == QStringList{"press"}; }));
    ASSERT_TRUE(xdotool({"key", "a"})); // typing while the dictation key is held reaches the window
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(waitUntil([&] { return dictation.log.size() == 2; }));
    EXPECT_EQ(dictation.log.last(), "onCancel");
    clock.advance(1000);
    ASSERT_TRUE(xdotool({"keyup", "105"}));
    ASSERT_TRUE(waitUntil([&] { return dictation.log.size() == 3; }));
    EXPECT_EQ(dictation.log.last(), "release");

    // Once the dictation is over, Escape reaches the window too.
    ASSERT_TRUE(xdotool({"key", "a"}));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(waitUntil([&] { return app.pressed().size() >= 3; }));
    EXPECT_EQ(app.pressed(), (QStringList{"Ctrl+a", "a", "Escape"}));
}

} // namespace
} // namespace tarrow
