#pragma once

#include <QtGlobal>

namespace tarrow {

enum class KeyEventType { KeyDown = 10, KeyUp = 11, FlagsChanged = 12 };

// One keyboard event as the event tap reports it. Modifier keys (VirtualKey::isModifierKey)
// arrive as FlagsChanged with `flags` already showing the state after the change.
struct KeyEvent
{
    KeyEventType type = KeyEventType::KeyDown;
    quint16 keyCode = 0;
    quint64 flags = 0;     // ModifierFlag bits
    bool isRepeat = false; // auto-repeat of a held key (KeyDown only)

    bool operator==(const KeyEvent&) const = default;
};

} // namespace tarrow
