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

QStringList FocusedWindow::pressed()
{
    auto* dpy = static_cast<Display*>(m_display);
    while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type != KeyPress) continue;
        const KeySym sym = XkbKeycodeToKeysym(dpy, KeyCode(ev.xkey.keycode), 0, 0);
        QString name = QString::fromLatin1(XKeysymToString(sym));
        if (ev.xkey.state & ControlMask) name.prepend(QStringLiteral("Ctrl+"));
        m_pressed.append(name);
    }
    return m_pressed;
}

} // namespace tarrow::test
