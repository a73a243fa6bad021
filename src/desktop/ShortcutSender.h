#pragma once

#include <QChar>

namespace tarrow {

// Sends shortcut keystrokes (Ctrl+V, Ctrl+A, Ctrl+L) to the focused application. The key is the
// one that types the character in the current keyboard layout, never a fixed key position, and
// Control is the only modifier the keystroke carries.
class ShortcutSender
{
public:
    virtual ~ShortcutSender() = default;

    // The backend of the running platform (sim or linux), created on first use.
    static ShortcutSender& shared();

    // Presses (down) or releases Control + the key typing `character`. False when the event could
    // not be made or posted.
    virtual bool postShortcutKey(QChar character, bool down) = 0;
};

} // namespace tarrow
