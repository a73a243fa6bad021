/*
 * Asks the X server for the window's attributes over Qt's xcb connection. Only a BadWindow error
 * counts as gone, so any other failure answers alive.
 */
#include "platform/screen/linux/X11WindowProbe.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <xcb/xcb.h>

namespace tarrow {

bool nativeWindowAlive(const QWindow& window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window.handle()) return true;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), &error);
    const bool gone = !reply && error && error->error_code == XCB_WINDOW;
    // xcb allocates both the reply and the error with malloc. free on a null pointer does nothing.
    std::free(reply);
    std::free(error);
    return !gone;
}

} // namespace tarrow
