/*
 * Reads window-manager properties over one Xlib connection guarded by a mutex. Each public reader
 * takes the lock and goes through property(), which copies the server's reply into a QByteArray
 * and frees Xlib's buffer. application() builds a RunningApplication from pid(), wmClass(),
 * title() and icon(), and each of these locks on its own, so a window that changes between those
 * reads can give mixed answers. The error trap set up at construction turns failed reads into
 * empty results.
 */
#include "platform/workspace/linux/X11Windows.h"
#include "platform/workspace/linux/X11AppNames.h"

#include "platform/input/linux/X11Display.h"
#include "platform/workspace/linux/X11ClientPid.h"
#include "platform/workspace/linux/X11TextProperty.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <climits>

namespace tarrow {

// One property as the server returned it; bytes holds items values, each of the format's in-memory
// size.
struct X11Windows::Property
{
    Atom type = None;
    int format = 0;
    QByteArray bytes; // format 32 items are C longs
    unsigned long items = 0;
};

// Deleter for the connection holder; a null display is left alone.
void X11Windows::Closer::operator()(_XDisplay* display) const
{
    if (display) XCloseDisplay(display);
}

X11Windows::X11Windows(const QByteArray& displayName)
{
    // An empty name passes null, so Xlib uses the DISPLAY environment variable.
    m_display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    // The holder owns the connection, and m_display is the raw pointer used in calls. The trap is
    // declared after the holder, so it is destroyed before the connection closes.
    m_holder.reset(m_display);
    // A window can vanish between two reads; Xlib's default handler would end the process on the
    // BadWindow that follows. Every read answers failure through its result instead.
    if (m_display) m_trap = std::make_unique<X11ErrorTrap>(m_display);
}

X11Windows::~X11Windows() = default;

// Takes no lock: every caller already holds m_mutex.
std::optional<X11Windows::Property> X11Windows::property(WindowId window, const char* name)
{
    Atom atom = XInternAtom(m_display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // A length of LONG_MAX/4, counted in 32-bit units, asks for the whole property in one reply;
    // False leaves the property on the window.
    const int status = XGetWindowProperty(m_display, window, atom, 0, LONG_MAX / 4, False, AnyPropertyType,
                                          &type, &format, &items, &after, &data);
    if (status != Success || type == None || !data) {
        if (data) XFree(data);
        return std::nullopt;
    }
    // Format 32 items arrive as C longs, so on a 64-bit build 3 items take 24 bytes; format 8 and
    // 16 items take 1 and 2 bytes.
    const int unit = format == 32 ? int(sizeof(long)) : format / 8;
    Property p{type, format, QByteArray(reinterpret_cast<const char*>(data), int(items) * unit), items};
    XFree(data);
    return p;
}

std::optional<QString> X11Windows::text(WindowId window, const char* name)
{
    auto p = property(window, name);
    if (!p || p->format != 8) return std::nullopt;
    return decodeX11Text(m_display, p->type, p->bytes);
}

// Writes only when the read finds nothing, then syncs so the server has applied the change before
// the read-back decides the result.
bool X11Windows::setRootTextIfAbsent(const char* name, const QByteArray& latin1)
{
    if (!m_display) return false;
    QMutexLocker lock(&m_mutex);
    if (property(DefaultRootWindow(m_display), name)) return true;
    XChangeProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, name, False), XA_STRING,
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(latin1.constData()),
                    int(latin1.size()));
    XSync(m_display, False);
    return property(DefaultRootWindow(m_display), name).has_value();
}

std::optional<X11Windows::WindowId> X11Windows::activeWindow()
{
    if (!m_display) return std::nullopt;
    QMutexLocker lock(&m_mutex);
    auto p = property(DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW");
    if (!p || p->format != 32 || p->items < 1) return std::nullopt;
    const WindowId window = reinterpret_cast<const unsigned long*>(p->bytes.constData())[0];
    // A zero id is taken as no active window.
    if (window == 0) return std::nullopt;
    return window;
}

QList<X11Windows::WindowId> X11Windows::clientList()
{
    QList<WindowId> out;
    if (!m_display) return out;
    QMutexLocker lock(&m_mutex);
    auto p = property(DefaultRootWindow(m_display), "_NET_CLIENT_LIST");
    if (!p || p->format != 32) return out;
    const auto* ids = reinterpret_cast<const unsigned long*>(p->bytes.constData());
    for (unsigned long i = 0; i < p->items; ++i)
        out.append(ids[i]);
    return out;
}

std::optional<qint32> X11Windows::pid(WindowId window)
{
    if (!m_display) return std::nullopt;
    QMutexLocker lock(&m_mutex);
    auto p = property(window, "_NET_WM_PID");
    if (p && p->format == 32 && p->items >= 1)
        return qint32(reinterpret_cast<const unsigned long*>(p->bytes.constData())[0]);
    // Tk and plain Xlib clients publish no pid: ask the server who made the window.
    return x11ClientPid(m_display, window);
}

std::optional<std::pair<QString, QString>> X11Windows::wmClass(WindowId window)
{
    if (!m_display) return std::nullopt;
    QMutexLocker lock(&m_mutex);
    auto p = property(window, "WM_CLASS");
    if (!p || p->format != 8) return std::nullopt;
    // Instance and class are NUL-terminated strings back to back: "a" NUL "B" NUL gives ("a",
    // "B"), and a missing part becomes empty.
    const QList<QByteArray> parts = p->bytes.split('\0');
    return std::pair{QString::fromLocal8Bit(parts.value(0)), QString::fromLocal8Bit(parts.value(1))};
}

std::optional<QString> X11Windows::title(WindowId window)
{
    if (!m_display) return std::nullopt;
    QMutexLocker lock(&m_mutex);
    if (auto name = property(window, "_NET_WM_NAME"); name && name->format == 8)
        return QString::fromUtf8(name->bytes); // always UTF-8, whatever type a client gave it
    return text(window, "WM_NAME");
}

QImage X11Windows::icon(WindowId window)
{
    if (!m_display) return {};
    QMutexLocker lock(&m_mutex);
    auto p = property(window, "_NET_WM_ICON");
    if (!p || p->format != 32) return {};
    // A sequence of (width, height, width*height ARGB pixels); keep the largest.
    const auto* v = reinterpret_cast<const unsigned long*>(p->bytes.constData());
    QImage best;
    unsigned long i = 0;
    // Each entry needs its two size words. An entry that is empty, over 1024 on a side, or runs
    // past the data ends the walk, keeping what was already found.
    while (i + 2 <= p->items) {
        const unsigned long w = v[i], h = v[i + 1];
        if (w == 0 || h == 0 || w > 1024 || h > 1024 || i + 2 + w * h > p->items) break;
        // Only a strictly larger entry replaces the kept one, starting from a null 0x0 image.
        // Example: 16x16 then 32x32 keeps the 32x32, since 1024 > 256.
        if (qsizetype(w * h) > qsizetype(best.width()) * best.height()) {
            QImage image(int(w), int(h), QImage::Format_ARGB32);
            for (unsigned long y = 0; y < h; ++y) {
                auto* line = reinterpret_cast<quint32*>(image.scanLine(int(y)));
                for (unsigned long x = 0; x < w; ++x)
                    line[x] = quint32(v[i + 2 + y * w + x]);
            }
            best = image;
        }
        // Skips the two size words and the w*h pixels, e.g. 2 + 256 for a 16x16 entry.
        i += 2 + w * h;
    }
    return best;
}

std::optional<RunningApplication> X11Windows::application(WindowId window, bool withIcon)
{
    const auto processId = pid(window);
    RunningApplication app;
    app.pid = processId.value_or(0);
    // The class becomes the name and the instance the identifier, each only when it is non-empty.
    if (auto cls = wmClass(window)) {
        if (!cls->second.isEmpty()) app.localizedName = cls->second;
        if (!cls->first.isEmpty()) app.bundleIdentifier = cls->first;
    }
    applyKnownApplicationNames(app);
    app.windowTitle = title(window);
    // Without a pid the class and title still say which application it is.
    if (!processId && !app.localizedName && !app.bundleIdentifier && !app.windowTitle) return std::nullopt;
    // The icon is read only when asked for, and only for an application that is being returned.
    if (withIcon) app.icon = icon(window);
    return app;
}

} // namespace tarrow
