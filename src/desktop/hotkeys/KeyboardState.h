#pragma once

#include "platform/input/KeyEvent.h"

#include <QSet>

namespace tarrow {

// Whether the flag bit that belongs to a modifier key is set in an event's flags (false for any
// other key).
bool isModifierFlagSet(quint16 keyCode, quint64 flags);

// The keys currently held, as the key monitor tracks them.
class KeyboardState
{
public:
    QSet<quint16> pressed;

    void update(const KeyEvent& event);
};

} // namespace tarrow
