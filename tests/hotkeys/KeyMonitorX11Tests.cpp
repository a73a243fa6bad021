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
    dictation.kind = TranscriptionStatus::Kind::completed; // what the cancel leaves
    clock.advance(1000);
    ASSERT_TRUE(xdotool({"keyup", "105"}));
    // The release of a cancelled hold stops nothing: the cancel ended that dictation.
    ASSERT_TRUE(xdotool({"key", "b"}));
    ASSERT_TRUE(waitUntil([&] { return app->pressed().size() >= 2; }));
    EXPECT_FALSE(waitUntil([&] { return dictation.log.size() > 2; }, 1000))
        << dictation.log.join(u',').toStdString();

    // Once the dictation is over, Escape reaches the window too.
    ASSERT_TRUE(xdotool({"key", "a"}));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(waitUntil([&] { return app->pressed().size() >= 4; }));
    EXPECT_EQ(app->pressed(), (QStringList{"Ctrl+a", "b", "a", "Escape"}));
}

// The hotkey alone, held and let go: the focused window sees neither its press nor its release (a
// release without its press still reaches key handlers and shortcuts of the window). Keys typed
// after it reach the window as usual.
TEST_F(KeyMonitorOnX11, AHotkeyPressAndItsReleaseAreBothKeptFromTheWindow)
{
    startMonitor({{{VirtualKey::Function}, Hotkey::Kind::dictation, true}});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(xdotool({"keydown", "105"})); // Right Ctrl
        ASSERT_TRUE(waitUntil([&] { return dictation.log.size() == 2 * round + 1; }));
        clock.advance(1000);
        ASSERT_TRUE(xdotool({"keyup", "105"}));
        ASSERT_TRUE(waitUntil([&] { return dictation.log.size() == 2 * round + 2; }));
        EXPECT_EQ(dictation.log.last(), "release");
        dictation.kind = TranscriptionStatus::Kind::completed;
        ASSERT_TRUE(xdotool({"key", "b"}));
        ASSERT_TRUE(waitUntil([&] { return app->events().size() >= 2 * round + 2; }));
    }
    EXPECT_EQ(app->events().join(u','), QStringLiteral("b,^b,b,^b"));
    EXPECT_FALSE(app->anyKeyDown());
}

} // namespace
} // namespace tarrow
