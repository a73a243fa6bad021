// A window destroyed by another client: the size the GL driver asks Xlib for is 0 x 0, not whatever
// the caller's variables held (Mesa's software loader uses it unchecked to size its images).
#include "platform/input/XvfbServer.h"
#include "support/MissingTool.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace tarrow::test;

TEST(X11GeometryGuard, AWindowDestroyedByAnotherClientHasNoSize)
{
    if (!XvfbServer::available()) TARROW_MISSING_TOOL() << "needs Xvfb";
    XvfbServer x;
    ASSERT_TRUE(x.start());
    Display* ours = XOpenDisplay(x.display().constData());
    Display* other = XOpenDisplay(x.display().constData());
    ASSERT_TRUE(ours && other);
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    // Looked up as the driver, loaded later, finds it.
    using GetGeometry = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned int*, unsigned int*,
                                   unsigned int*, unsigned int*);
    const auto getGeometry = reinterpret_cast<GetGeometry>(dlsym(RTLD_DEFAULT, "XGetGeometry"));
    ASSERT_TRUE(getGeometry);
    const Window window = XCreateSimpleWindow(ours, DefaultRootWindow(ours), 10, 20, 964, 651, 0, 0, 0);
    XSync(ours, False);
    Window root = 0;
    int left = -1, top = -1;
    unsigned int width = 0, height = 0, border = 7, depth = 0;
    ASSERT_TRUE(getGeometry(ours, window, &root, &left, &top, &width, &height, &border, &depth));
    EXPECT_EQ(width, 964u);
    EXPECT_EQ(height, 651u);
    EXPECT_EQ(left, 10);
    EXPECT_NE(depth, 0u);

    XDestroyWindow(other, window);
    XSync(other, False);
    left = top = 12345;
    width = height = border = depth = 0xdeadbeef;
    EXPECT_FALSE(getGeometry(ours, window, &root, &left, &top, &width, &height, &border, &depth));
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(depth, 0u);

    XSetErrorHandler(previous);
    XCloseDisplay(other);
    XCloseDisplay(ours);
}
