#include "platform/input/linux/X11SwallowAllTap.h"

#include "platform/foundation/Logger.h"

#include <QSocketNotifier>
#include <QTimer>
#include <X11/Xlib.h>

namespace tarrow {

X11SwallowAllTap::X11SwallowAllTap(QByteArray displayName, std::unique_ptr<EventTap> observer,
                                   QObject* parent)
    : EventTap(parent), m_displayName(std::move(displayName)), m_observer(std::move(observer)),
      m_retry(new QTimer(this))
{
    connect(m_observer.get(), &EventTap::disabledBySystem, this, &EventTap::disabledBySystem);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &X11SwallowAllTap::attemptGrab);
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
    if (!want) {
        m_retry->stop();
        if (m_grabbing && m_display) {
            XUngrabKeyboard(m_display.get(), CurrentTime);
            XFlush(m_display.get());
        }
        m_grabbing = false;
        return;
    }
    if (m_grabbing || m_retry->isActive()) return;
    if (!m_display) {
        m_display = X11Display(m_displayName);
        if (!m_display) return;
        m_notifier = new QSocketNotifier(m_display.fd(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11SwallowAllTap::drain);
    }
    m_attempts = 0;
    attemptGrab();
}

void X11SwallowAllTap::attemptGrab()
{
    if (m_grabbing || !m_display || !m_observer->isInstalled() || !m_observer->isEnabled()) return;
    Display* dpy = m_display.get();
    // Grabbed on the window that has the focus, the focus moves from that window to itself: it
    // gets a focus-out and a focus-in together and stays the active window, its focused control
    // keeping its ring. Grabbed on the root, the window loses the focus for as long as we record.
    Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    int status = GrabNotViewable;
    if (focus != None && focus != PointerRoot) {
        X11ErrorTrap trap(dpy); // the window may be gone by now
        status = XGrabKeyboard(dpy, focus, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (trap.failed()) status = GrabNotViewable;
    }
    if (status == GrabNotViewable)
        status = XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(dpy);
    ++m_attempts;
    m_grabbing = status == GrabSuccess;
    if (m_grabbing) {
        if (m_attempts > 1) tlog(QStringLiteral("✅ Grabbed the keyboard at attempt %1").arg(m_attempts));
        return;
    }
    // Another client's grab (an open menu) usually ends soon.
    if (m_attempts < kGrabAttempts) {
        m_retry->start(kGrabRetryMs);
        return;
    }
    tlog(QStringLiteral("❌ Failed to grab the keyboard after %1 attempts: %2").arg(m_attempts).arg(status));
    Q_EMIT swallowFailed();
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
