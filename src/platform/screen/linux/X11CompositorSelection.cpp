/*
 * Watches the X compositing-manager selection of the default screen. The constructor looks up the
 * selection atom and asks XFixes to report ownership changes on the root window. nativeEventFilter
 * spots those events in Qt's event stream and queues the callback. hasOwner asks the server
 * directly whenever it is called.
 */
#include "platform/screen/linux/X11CompositorSelection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <cstdint>
#include <cstring>

namespace tarrow {

namespace {
Display* qtDisplay()
{
    // Off the xcb platform, or without a QGuiApplication, this yields null: m_display stays null,
    // hasOwner answers false and the filter stays inert.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}
} // namespace

X11CompositorSelection::X11CompositorSelection(std::function<void()> changed, QObject* parent)
    : QObject(parent), m_changed(std::move(changed))
{
    Display* display = qtDisplay();
    if (!display) return;
    m_display = display;
    // Default screen 0 gives the atom named _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    m_selection = XInternAtom(display, name.constData(), False);
    int errorBase = 0;
    // Without XFixes no events arrive, but hasOwner still works by querying the server.
    if (XFixesQueryExtension(display, &m_xfixesEventBase, &errorBase)) {
        // The three masks cover a new owner, the owner's window being destroyed and the owner's
        // client closing, so a compositor that quits or dies is noticed too.
        XFixesSelectSelectionInput(display, DefaultRootWindow(display), m_selection,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        // Sends the buffered request now instead of waiting for the next Xlib call.
        XFlush(display);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

X11CompositorSelection::~X11CompositorSelection()
{
    // At shutdown the application object may already be gone.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11CompositorSelection::hasOwner() const
{
    if (!m_display) return false;
    return XGetSelectionOwner(static_cast<Display*>(m_display), m_selection) != None;
}

bool X11CompositorSelection::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_xfixesEventBase < 0 || eventType != "xcb_generic_event_t") return false;
    // The xcb event layout: response type, then for XFixes a subtype, sequence, window, owner and
    // the selection atom.
    const auto* bytes = static_cast<const uint8_t*>(message);
    // Compares the low seven bits, which drop the flag X sets on client-sent events; XFixes event
    // codes are offset by the extension's event base.
    if ((bytes[0] & 0x7f) != m_xfixesEventBase + XFixesSelectionNotify) return false;
    uint32_t selection = 0;
    // memcpy reads the atom without assuming the buffer is aligned.
    std::memcpy(&selection, bytes + 12, sizeof selection);
    if (selection == m_selection)
        QMetaObject::invokeMethod(
            this, [this] { m_changed(); }, Qt::QueuedConnection);
    // Always false, so Qt keeps handling the event.
    return false;
}

} // namespace tarrow
