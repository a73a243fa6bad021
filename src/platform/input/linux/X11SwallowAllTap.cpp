#include "platform/input/linux/X11SwallowAllTap.h"

#include "platform/foundation/Logger.h"

#include <QSocketNotifier>
#include <X11/Xlib.h>

namespace tarrow {

X11SwallowAllTap::X11SwallowAllTap(QByteArray displayName, std::unique_ptr<EventTap> observer,
                                   QObject* parent)
    : EventTap(parent), m_displayName(std::move(displayName)), m_observer(std::move(observer))
{
    connect(m_observer.get(), &EventTap::disabledBySystem, this, &EventTap::disabledBySystem);
}

X11SwallowAllTap::~X11SwallowAllTap()
{
    remove();
}

bool X11SwallowAllTap::install(Handler handler)
{
    auto observing = [handler = std::move(handler)](const KeyEvent& event) {
        if (handler) handler(event);
        return true;
    };
    if (!m_observer->install(std::move(observing))) return false;
    updateGrab();
    return true;
}

void X11SwallowAllTap::remove()
{
    m_observer->remove();
    updateGrab();
}

void X11SwallowAllTap::setEnabled(bool enabled)
{
    m_observer->setEnabled(enabled);
    updateGrab();
}

void X11SwallowAllTap::updateGrab()
{
    const bool want = m_observer->isInstalled() && m_observer->isEnabled();
    if (want == m_grabbing) return;
    if (!want) {
        if (m_display) {
            XUngrabKeyboard(m_display.get(), CurrentTime);
            XFlush(m_display.get());
        }
        m_grabbing = false;
        return;
    }
    if (!m_display) {
        m_display = X11Display(m_displayName);
        if (!m_display) return;
        m_notifier = new QSocketNotifier(m_display.fd(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11SwallowAllTap::drain);
    }
    Display* dpy = m_display.get();
    const int status =
        XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(dpy);
    m_grabbing = status == GrabSuccess;
    if (!m_grabbing) tlog(QStringLiteral("❌ Failed to grab the keyboard: %1").arg(status));
}

void X11SwallowAllTap::drain()
{
    if (!m_display) return;
    Display* dpy = m_display.get();
    while (XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
    }
}

} // namespace tarrow
