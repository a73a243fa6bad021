// X errors on a private Xvfb: a trap counts the failures of its own requests, and never puts back
// an error handler that the rest of the process has replaced meanwhile.
#include "XvfbServer.h"
#include "platform/input/linux/X11Display.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include "support/MissingTool.h"

namespace tarrow {
namespace {

int g_otherErrors = 0;
int otherHandler(Display*, XErrorEvent*)
{
    ++g_otherErrors;
    return 0;
}

void mapMissingWindow(Display* dpy)
{
    XMapWindow(dpy, 0x7fffff0); // no such window: BadWindow
    XSync(dpy, 0);
}

TEST(X11ErrorTrap, CountsItsOwnErrorsAndLeavesALaterHandlerInPlace)
{
    if (!test::XvfbServer::available()) TARROW_MISSING_TOOL() << "Xvfb is not installed";
    test::XvfbServer server;
    ASSERT_TRUE(server.start());
    X11Display display(server.display());
    ASSERT_TRUE(display);

    {
        X11ErrorTrap trap(display.get());
        EXPECT_FALSE(trap.failed());
        mapMissingWindow(display.get());
        EXPECT_TRUE(trap.failed());
        EXPECT_FALSE(trap.failed());
        // Another part of the process (another thread) installs its handler while the trap lives.
        XSetErrorHandler(otherHandler);
    }
    // Xlib's default handler would end this process here.
    mapMissingWindow(display.get());
    EXPECT_EQ(g_otherErrors, 1);
}

} // namespace
} // namespace tarrow
