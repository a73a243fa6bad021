// Xlib's XGetGeometry leaves its out-parameters untouched when the drawable is gone. Mesa's
// software GL loader (llvmpipe through GLX, Debian 12's Mesa 22.3) asks for a window's size that
// way on every frame and context switch and uses what comes back unchecked: once another client
// has destroyed the window (a window manager's "close", xkill, `xdotool windowclose`), the size is
// whatever the render thread's stack held, the driver sizes a shared-memory image from it and
// writes the real frame into it, and the heap is corrupted. This definition takes precedence over
// Xlib's (the program exports it) and reports a vanished drawable as 0 x 0 at the origin, which
// the driver treats as a window with nothing to draw.
#include <X11/Xlib.h>
#include <dlfcn.h>

extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y,
                               unsigned int* width, unsigned int* height, unsigned int* border,
                               unsigned int* depth)
{
    using Real = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned int*, unsigned int*,
                            unsigned int*, unsigned int*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XGetGeometry"));
    *root = 0;
    *x = *y = 0;
    *width = *height = *border = *depth = 0;
    return real ? real(display, drawable, root, x, y, width, height, border, depth) : 0;
}
