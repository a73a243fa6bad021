#include "platform/input/linux/X11Display.h"

#include <X11/Xlib.h>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

// Xlib's own default handler (it ends the process); exported by libX11 and declared in Xlibint.h,
// whose macros would clash with the rest of the code.
extern "C" int _XDefaultError(Display*, XErrorEvent*);

namespace tarrow {

X11Display::X11Display(const QByteArray& name)
    : m_display(XOpenDisplay(name.isEmpty() ? nullptr : name.constData()))
{
}

X11Display::~X11Display()
{
    if (m_display) XCloseDisplay(m_display);
}

X11Display::X11Display(X11Display&& other) noexcept : m_display(std::exchange(other.m_display, nullptr)) {}

X11Display& X11Display::operator=(X11Display&& other) noexcept
{
    if (this != &other) {
        if (m_display) XCloseDisplay(m_display);
        m_display = std::exchange(other.m_display, nullptr);
    }
    return *this;
}

int X11Display::fd() const
{
    return m_display ? ConnectionNumber(m_display) : -1;
}

namespace {
struct TrapState
{
    int traps = 0;
    int errors = 0;
};

std::mutex g_trapsMutex;
std::unordered_map<Display*, TrapState> g_traps;
std::atomic<XErrorHandler> g_previous{nullptr};

// Xlib has one error handler for the whole process; this one sends each error to its connection's
// trap. It runs under Xlib's lock of that connection and makes no Xlib call.
int routeErrors(Display* display, XErrorEvent* event)
{
    {
        std::lock_guard lock(g_trapsMutex);
        if (const auto it = g_traps.find(display); it != g_traps.end()) {
            ++it->second.errors;
            return 0;
        }
    }
    const XErrorHandler previous = g_previous.load();
    if (previous && previous != routeErrors && previous != _XDefaultError) return previous(display, event);
    return 0;
}

void installRouter()
{
    // Installed again when another part of the process has put its own in place meanwhile; that one
    // then gets the errors no trap claims.
    const XErrorHandler before = XSetErrorHandler(routeErrors);
    if (before != routeErrors) g_previous.store(before);
}
} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : m_display(display)
{
    XSync(m_display, False); // errors of earlier requests are not this trap's
    installRouter();
    std::lock_guard lock(g_trapsMutex);
    TrapState& state = g_traps[m_display];
    if (state.traps++ == 0) state.errors = 0;
}

X11ErrorTrap::~X11ErrorTrap()
{
    XSync(m_display, False);
    std::lock_guard lock(g_trapsMutex);
    const auto it = g_traps.find(m_display);
    if (it != g_traps.end() && --it->second.traps <= 0) g_traps.erase(it);
}

bool X11ErrorTrap::failed()
{
    XSync(m_display, False);
    std::lock_guard lock(g_trapsMutex);
    const auto it = g_traps.find(m_display);
    return it != g_traps.end() && std::exchange(it->second.errors, 0) > 0;
}

} // namespace tarrow
