#pragma once

#include "platform/input/KeyboardLayout.h"

#include <QHash>
#include <array>

namespace tarrow {

// A keyboard layout set by the test. Starts as US QWERTY ("us", "English (US)").
class SimKeyboardLayout final : public KeyboardLayout
{
    Q_OBJECT
public:
    using KeyMap = QHash<QString, KeyStroke>;

    explicit SimKeyboardLayout(QObject* parent = nullptr);

    std::optional<KeyboardInputSource> currentSource() const override { return m_source; }
    std::optional<KeyStroke> keyStroke(const QString& character) const override;

    // Switches the layout and emits layoutChanged.
    void setLayout(std::optional<KeyboardInputSource> source, KeyMap keys);

    // Letters a-z and digits of the US layout (upper-case letters with Shift).
    static KeyMap usQwerty();
    // usQwerty() with the letters moved to the given key codes, in order a..z.
    static KeyMap lettersAt(const std::array<quint16, 26>& codes);

private:
    std::optional<KeyboardInputSource> m_source;
    KeyMap m_keys;
};

} // namespace tarrow
