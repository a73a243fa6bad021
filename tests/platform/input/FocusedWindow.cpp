#include "FocusedWindow.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace tarrow::test {

FocusedWindow::FocusedWindow(const QByteArray& display) : m_display(XOpenDisplay(display.constData()))
{
    auto* dpy = static_cast<Display*>(m_display);
    m_window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 200, 200, 0, 0, 0);
    XSelectInput(dpy, m_window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(dpy, m_window);
    XEvent ev;
    do
        XNextEvent(dpy, &ev);
    while (ev.type != MapNotify);
    XSetInputFocus(dpy, m_window, RevertToParent, CurrentTime);
    XSync(dpy, False);
}

FocusedWindow::~FocusedWindow()
{
    XCloseDisplay(static_cast<Display*>(m_display));
}

void FocusedWindow::drain()
{
    auto* dpy = static_cast<Display*>(m_display);
    while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type != KeyPress && ev.type != KeyRelease) continue;
        const KeySym sym = XkbKeycodeToKeysym(dpy, KeyCode(ev.xkey.keycode), 0, 0);
        QString name = QString::fromLatin1(XKeysymToString(sym));
        if (ev.type == KeyRelease) {
            m_events.append(QLatin1Char('^') + name);
            continue;
        }
        m_events.append(name);
        if (ev.xkey.state & ControlMask) name.prepend(QStringLiteral("Ctrl+"));
        m_pressed.append(name);
    }
}

QStringList FocusedWindow::pressed()
{
    drain();
    return m_pressed;
}

QStringList FocusedWindow::events()
{
    drain();
    return m_events;
}

bool FocusedWindow::anyKeyDown()
{
    char keys[32] = {};
    XQueryKeymap(static_cast<Display*>(m_display), keys);
    for (char k : keys)
        if (k) return true;
    return false;
}

KeyboardGrabber::KeyboardGrabber(const QByteArray& display) : m_display(XOpenDisplay(display.constData()))
{
    auto* dpy = static_cast<Display*>(m_display);
    m_active = dpy && XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync,
                                    CurrentTime) == GrabSuccess;
    if (dpy) XSync(dpy, False);
}

KeyboardGrabber::~KeyboardGrabber()
{
    if (m_display) XCloseDisplay(static_cast<Display*>(m_display));
}

} // namespace tarrow::test
