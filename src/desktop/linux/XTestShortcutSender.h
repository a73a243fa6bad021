#pragma once

#include "desktop/ShortcutSender.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <memory>

struct _XDisplay;

namespace tarrow {

// Shortcut keystrokes through XTest. The key is looked up by the character's keysym in the
// server's current keymap, so it follows the layout (setxkbmap) rather than a key position.
// Modifiers the user still holds (Shift, Alt, Super…) are released before the key goes down, so
// the application sees Control alone.
class XTestShortcutSender final : public ShortcutSender
{
public:
    explicit XTestShortcutSender(const QByteArray& displayName = {});
    ~XTestShortcutSender() override;

    bool postShortcutKey(QChar character, bool down) override;

    // The keycode that types the character in the current layout; 0 when none does.
    unsigned keycodeFor(QChar character);

private:
    void releaseHeldModifiers();

    struct Closer
    {
        void operator()(_XDisplay* display) const;
    };
    QMutex m_mutex;
    std::unique_ptr<_XDisplay, Closer> m_display;
    bool m_pressedControl = false;
};

} // namespace tarrow
