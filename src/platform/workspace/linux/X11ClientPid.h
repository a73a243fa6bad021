#pragma once

#include <QtGlobal>
#include <optional>

struct _XDisplay;

namespace tarrow {

// The process id of the X client that created a window, asked of the server itself through the
// X-Resource extension (1.2+). Works for windows of clients that publish no _NET_WM_PID (Tk,
// plain Xlib programs); none for clients on another machine or without the extension.
std::optional<qint32> x11ClientPid(_XDisplay* display, unsigned long window);

} // namespace tarrow
