#pragma once

#include <QList>
#include <optional>

namespace tarrow {

// Virtual key codes <-> X11 keycodes (evdev codes + 8), by key position. Right Ctrl plays the Fn
// key (63); Super is Command, Alt is Option.
namespace X11KeyTable {
std::optional<quint16> virtualKey(unsigned x11Keycode);
// The X11 keycode to press for a virtual key (the primary key when several share it).
std::optional<unsigned> x11Keycode(quint16 virtualKey);
// Every X11 keycode that maps to the virtual key.
QList<unsigned> x11Keycodes(quint16 virtualKey);
} // namespace X11KeyTable

} // namespace tarrow
