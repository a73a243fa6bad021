#pragma once

#include <QPointF>
#include <optional>

namespace tarrow {

// Synthesized keyboard and mouse input, posted as if it came from the user. Our own synthesized
// keys never reach our own event taps.
class KeySynthesizer
{
public:
    virtual ~KeySynthesizer() = default;

    // Posts one key event for a virtual key code with the modifiers of `flags` (ModifierFlag bits):
    // modifier keys of `flags` that are not down are pressed just before the key down and released
    // just after the matching key up; other modifier keys the user holds are lifted for the same
    // span and put back afterwards only when still held, so the key arrives with exactly `flags`.
    // Shortcuts that other applications should see (Ctrl+V...)
    // take their key from KeyboardLayout::keyStroke, never a fixed position. False when nothing
    // could be posted.
    virtual bool postKey(quint16 keyCode, bool down, quint64 flags) = 0;
    // A whole keystroke: the key pressed and released with exactly the modifiers of `flags` (as
    // postKey), handed to the system at once. Nothing the calling thread does afterwards can keep the
    // key down past the system's auto-repeat delay, so the application sees one press, never a
    // repeat (a paste that landed two or three times). False when nothing could be posted.
    virtual bool postKeyStroke(quint16 keyCode, quint64 flags) = 0;

    // Left mouse button down or up at a point in global screen coordinates.
    virtual bool postMouseButton(QPointF at, bool down) = 0;
    // Moves the pointer at once (no motion events in between).
    virtual bool warpPointer(QPointF to) = 0;
    virtual std::optional<QPointF> pointerPosition() const = 0;
};

} // namespace tarrow
