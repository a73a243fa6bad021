#pragma once

#include <QList>
#include <QSet>

typedef struct _XDisplay Display;

namespace tarrow {

// The modifier keys the user holds, for a synthesized shortcut that must arrive with exactly its
// own modifiers (Ctrl+V, not Ctrl+Shift+V, while the user still holds Shift).
namespace X11HeldModifiers {

// Keycodes of modifier keys that are down (the core keyboard's state) and whose modifier is not
// among `keepMasks` (X modifier masks: ShiftMask, ControlMask, Mod1Mask...). Lock keys are left
// alone.
QList<unsigned> downExcept(Display* display, unsigned keepMasks);

// Of these keycodes, the ones a keyboard other than a synthetic (XTEST) one still holds: a key
// the user let go of meanwhile, or one only another program pressed, is not among them.
QList<unsigned> stillHeldPhysically(Display* display, const QList<unsigned>& keycodes);

} // namespace X11HeldModifiers
} // namespace tarrow
