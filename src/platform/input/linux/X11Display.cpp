#include "platform/input/linux/X11Display.h"

#include <X11/Xlib.h>
#include <utility>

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
// Per thread: each connection's errors are handled on the thread that talks to it.
thread_local int t_activeTraps = 0;
thread_local int t_errors = 0;

int trapErrors(Display*, XErrorEvent*)
{
    if (t_activeTraps > 0) ++t_errors;
    return 0;
}
} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : m_display(display)
{
    XSync(m_display, False);
    // The handler is process-wide and is never put back: other threads install handlers of their
    // own at any time, and restoring the one seen here could bring back Xlib's default, which ends
    // the process on the first BadWindow of a window that just closed.
    XSetErrorHandler(trapErrors);
    if (t_activeTraps++ == 0) t_errors = 0;
}

X11ErrorTrap::~X11ErrorTrap()
{
    XSync(m_display, False);
    --t_activeTraps;
}

bool X11ErrorTrap::failed()
{
    XSync(m_display, False);
    return std::exchange(t_errors, 0) > 0;
}

} // namespace tarrow
