#include "platform/input/linux/X11Display.h"

#include <X11/Xlib.h>
#include <atomic>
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
std::atomic<int> g_errors{0};
int countError(Display*, XErrorEvent*)
{
    ++g_errors;
    return 0;
}
} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : m_display(display)
{
    XSync(m_display, False);
    g_errors = 0;
    m_previous = reinterpret_cast<int (*)(Display*, void*)>(XSetErrorHandler(countError));
}

X11ErrorTrap::~X11ErrorTrap()
{
    XSync(m_display, False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previous));
}

bool X11ErrorTrap::failed()
{
    XSync(m_display, False);
    return g_errors.exchange(0) > 0;
}

} // namespace tarrow
