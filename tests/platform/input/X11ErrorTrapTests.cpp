// X errors on a private Xvfb: a trap counts the failures of its own requests, never puts back an
// error handler that the rest of the process has replaced meanwhile, and a clipboard snapshot on a
// worker takes neither a trap's errors nor the process's own handler's.
#include "XvfbServer.h"
#include "platform/input/linux/X11Display.h"
#include "platform/pasteboard/linux/X11SelectionReader.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/MissingTool.h"
#include <X11/Xlib.h>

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

TEST(X11ErrorTrap, AClipboardSnapshotOnAWorkerLeavesOtherConnectionsErrorsWhereTheyBelong)
{
    if (!test::XvfbServer::available()) TARROW_MISSING_TOOL() << "Xvfb is not installed";
    test::XvfbServer server;
    ASSERT_TRUE(server.start());
    X11Display trapped(server.display());
    X11Display untrapped(server.display());
    ASSERT_TRUE(trapped && untrapped);
    XSetErrorHandler(otherHandler); // the process's own handler
    g_otherErrors = 0;

    X11ErrorTrap trap(trapped.get());
    std::thread([&] {
        X11SelectionReader::readClipboard(server.display(), std::chrono::milliseconds(500));
    }).join();
    mapMissingWindow(trapped.get());
    EXPECT_TRUE(trap.failed()) << "the trap of another connection lost its error";
    mapMissingWindow(untrapped.get());
    EXPECT_EQ(g_otherErrors, 1) << "an error outside any trap was swallowed";
}

} // namespace
} // namespace tarrow
