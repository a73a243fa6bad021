#pragma once

class QWindow;

namespace tarrow {

// Whether the X server still has the native window of `window`. A window manager's "close the
// client" or `xdotool windowclose` destroys it behind Qt's back, and Qt keeps showing and raising
// a window id that is gone. True off X11 and while the window has no native window yet.
bool nativeWindowAlive(const QWindow& window);

} // namespace tarrow
