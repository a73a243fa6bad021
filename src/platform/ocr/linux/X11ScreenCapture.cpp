/*
 * Grabs the pixels of the focused window's top-level from the root window of an X display and
 * turns them into a QImage. Each capture opens its own connection through openDisplay, which sets
 * an error trap for as long as that connection is open. captureFocusedWindow asks for the input
 * focus, climbs to the root's child with topLevelOf, clips that window's rectangle to the screen
 * and reads the area with XGetImage. toQImage then copies the image. It uses a straight 32-bit
 * path when the layout already matches and scales each channel by its mask otherwise. Any failed X
 * request ends the capture with no image.
 */
#include "platform/ocr/linux/X11ScreenCapture.h"

#include "platform/input/linux/X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <memory>

namespace tarrow {

namespace {

struct DisplayCloser
{
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct ImageDestroyer
{
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// The focused window can close between two requests; Xlib's default handler would end the process
// on the BadWindow that follows. Every call here reports failure through its result instead, so the
// connection's errors are trapped for its whole life.
struct TrappedDisplay
{
    DisplayPtr display;
    std::unique_ptr<X11ErrorTrap> trap; // goes before the connection closes
};

TrappedDisplay openDisplay(const QByteArray& name)
{
    TrappedDisplay out{DisplayPtr(XOpenDisplay(name.isEmpty() ? nullptr : name.constData())), nullptr};
    // The trap is made only when the connection opened; on failure both members stay null.
    if (out.display) out.trap = std::make_unique<X11ErrorTrap>(out.display.get());
    return out;
}

// The child of the root that contains w (the application's top-level or its manager's frame).
Window topLevelOf(Display* display, Window w, Window root)
{
    // Walks up at most 64 parents; a deeper chain or a failed query gives 0. Example: focus on
    // window W whose parent is frame F, whose parent is the root, returns F.
    for (int depth = 0; depth < 64; ++depth) {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, w, &rootReturn, &parent, &children, &count)) return 0;
        // Only the parent is needed, so the child list is freed at once.
        if (children) XFree(children);
        // A parent of 0 also ends the walk and returns w.
        if (parent == root || parent == 0) return w;
        w = parent;
    }
    return 0;
}

// Counts the trailing zero bits of a channel mask: 0xff00 gives 8, and a zero mask gives 0.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

QImage toQImage(XImage* image)
{
    QImage out(image->width, image->height, QImage::Format_RGB32);
    const unsigned long rm = image->red_mask, gm = image->green_mask, bm = image->blue_mask;
    // The fast path needs 32-bit pixels with red in bits 16-23, green in 8-15 and blue in 0-7,
    // stored least significant byte first, which is the layout QRgb uses; then only the alpha byte
    // changes.
    const bool direct = image->bits_per_pixel == 32 && rm == 0xff0000 && gm == 0xff00 && bm == 0xff &&
                        image->byte_order == LSBFirst;
    for (int y = 0; y < image->height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (direct) {
            const auto* src =
                reinterpret_cast<const quint32*>(image->data + qsizetype(y) * image->bytes_per_line);
            for (int x = 0; x < image->width; ++x)
                row[x] = 0xff000000u | src[x];
            continue;
        }
        // Any other layout, such as 16-bit pixels, is read through XGetPixel and each channel is
        // stretched to 0-255.
        const int rs = shiftOf(rm), gs = shiftOf(gm), bs = shiftOf(bm);
        const auto scale = [](unsigned long v, unsigned long mask, int shift) {
            const unsigned long max = mask >> shift;
            // Example: a red mask 0xf800 gives shift 11 and max 31, so a raw 31 becomes 255 and a
            // raw 16 becomes 131 (4080 / 31, truncated).
            return max ? int((v & mask) >> shift) * 255 / int(max) : 0;
        };
        for (int x = 0; x < image->width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            row[x] = qRgb(scale(p, rm, rs), scale(p, gm, gs), scale(p, bm, bs));
        }
    }
    return out;
}

} // namespace

X11ScreenCapture::X11ScreenCapture(QByteArray displayName) : m_displayName(std::move(displayName)) {}

// Whether the display opens is the whole check; the connection and its trap close again when the
// temporary is destroyed.
bool X11ScreenCapture::preflightAccess() const
{
    return openDisplay(m_displayName).display != nullptr;
}

std::optional<QImage> X11ScreenCapture::captureFocusedWindow()
{
    // Opened per call, so overlapping captures never share a connection.
    const TrappedDisplay display = openDisplay(m_displayName);
    if (!display.display) return std::nullopt;
    Display* d = display.display.get();
    const Window root = DefaultRootWindow(d);

    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // None and PointerRoot mean no single window holds the focus, and focus on the root has no
    // top-level to capture.
    if (focus == None || focus == PointerRoot || focus == root) return std::nullopt;
    const Window top = topLevelOf(d, focus, root);
    if (!top) return std::nullopt;

    XWindowAttributes attributes{};
    XWindowAttributes rootAttributes{};
    if (!XGetWindowAttributes(d, top, &attributes) || attributes.map_state != IsViewable ||
        !XGetWindowAttributes(d, root, &rootAttributes))
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // Gives the top-level's origin in root coordinates, which is negative when the window hangs
    // past the left or top edge.
    if (!XTranslateCoordinates(d, top, root, 0, 0, &x, &y, &child)) return std::nullopt;
    // Only the part inside the screen exists as pixels.
    const int left = std::max(x, 0), topEdge = std::max(y, 0);
    // Example: a window at x = -50, 300 wide, on a 1920-wide root gives left 0 and right 250.
    const int right = std::min(x + attributes.width, rootAttributes.width);
    const int bottom = std::min(y + attributes.height, rootAttributes.height);
    // A window lying wholly off screen leaves an empty rectangle and yields no image.
    if (right <= left || bottom <= topEdge) return std::nullopt;

    // The unique_ptr frees the XImage with XDestroyImage on every return path, including after the
    // conversion.
    std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(d, root, left, topEdge, unsigned(right - left),
                                                            unsigned(bottom - topEdge), AllPlanes, ZPixmap));
    if (!image) return std::nullopt;
    return toQImage(image.get());
}

} // namespace tarrow
