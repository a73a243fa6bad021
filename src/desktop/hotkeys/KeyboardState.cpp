/*
 * Folds key events into the set of held keys: key down adds, key up removes, and a flags change
 * decides by the modifier's own flag bit.
 */
#include "desktop/hotkeys/KeyboardState.h"

#include "platform/input/KeyCodes.h"

namespace tarrow {

bool isModifierFlagSet(quint16 keyCode, quint64 flags)
{
    const quint64 flag = ModifierFlag::forKey(keyCode);
    return flag != 0 && (flags & flag) != 0;
}

void KeyboardState::update(const KeyEvent& event)
{
    const quint16 key = event.keyCode;
    if (key == VirtualKey::Globe) return;
    switch (event.type) {
    case KeyEventType::KeyDown:
        pressed.insert(key);
        break;
    case KeyEventType::KeyUp:
        pressed.remove(key);
        break;
    case KeyEventType::FlagsChanged:
        // A modifier counts as held only while its bit is set in the flags; a flags change for any
        // other key just adds it.
        if (!VirtualKey::isModifierKey(key) || isModifierFlagSet(key, event.flags))
            pressed.insert(key);
        else
            pressed.remove(key);
        break;
    }
}

} // namespace tarrow
