// The key monitor on the real X11 tap of a private Xvfb: keys held with xdotool drive it, and the
// focused window sees exactly the keys that must not be swallowed.
#include "X11MonitorFixture.h"
#include "platform/input/KeyCodes.h"

namespace tarrow {
namespace {

using test::waitUntil;

using KeyMonitorOnX11 = test::X11MonitorFixture;

TEST_F(KeyMonitorOnX11, RightCtrlPlaysFnAndIsSwallowedWhileOtherKeysPass)
{
    startMonitor({{{VirtualKey::Function}, Hotkey::Kind::dictation, true}});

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
    ASSERT_TRUE(waitUntil([&] { return app->pressed().size() >= 3; }));
    EXPECT_EQ(app->pressed(), (QStringList{"Ctrl+a", "a", "Escape"}));
}

} // namespace
} // namespace tarrow
