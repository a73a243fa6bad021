#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace tarrow {

// The selected keyboard input source.
struct KeyboardInputSource
{
    QString id;            // e.g. "us(dvorak)", "fr"; empty when the system gives none
    QString localizedName; // e.g. "English (Dvorak)"; empty when the system gives none

    bool operator==(const KeyboardInputSource&) const = default;
};

// A key to press, with the modifiers it needs, to type one character.
struct KeyStroke
{
    quint16 keyCode = 0; // virtual key code (key position)
    quint64 flags = 0;   // ModifierFlag bits, e.g. Shift for an upper-case letter

    bool operator==(const KeyStroke&) const = default;
};

// The current keyboard layout and its changes.
class KeyboardLayout : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~KeyboardLayout() override = default;

    // Nothing when no input source can be read.
    virtual std::optional<KeyboardInputSource> currentSource() const = 0;

    // The key that types `character` (one character) in the current layout, with the fewest
    // modifiers: "v" gives the V key without flags, "V" the same key with Shift. Nothing when the
    // current layout has no key for it.
    virtual std::optional<KeyStroke> keyStroke(const QString& character) const = 0;

Q_SIGNALS:
    // The selected input source or its key map changed.
    void layoutChanged();
};

} // namespace tarrow
