/*
 * Builds the simulated layout's character-to-keystroke map and answers lookups from it; lettersAt
 * places a..z on caller-given key codes, with A..Z on the same codes plus Shift, and setLayout
 * swaps source and map together before signalling.
 */
#include "platform/input/sim/SimKeyboardLayout.h"

#include "platform/input/KeyCodes.h"

namespace tarrow {

namespace {
// US positions of a..z and 0..9.
constexpr std::array<quint16, 26> kUsLetters = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                                45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
constexpr std::array<quint16, 10> kUsDigits = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
} // namespace

SimKeyboardLayout::SimKeyboardLayout(QObject* parent)
    : KeyboardLayout(parent), m_source(KeyboardInputSource{"us", "English (US)"}), m_keys(usQwerty())
{
}

std::optional<KeyStroke> SimKeyboardLayout::keyStroke(const QString& character) const
{
    const auto it = m_keys.constFind(character);
    if (it == m_keys.constEnd()) return std::nullopt;
    return *it;
}

void SimKeyboardLayout::setLayout(std::optional<KeyboardInputSource> source, KeyMap keys)
{
    m_source = std::move(source);
    m_keys = std::move(keys);
    Q_EMIT layoutChanged();
}

SimKeyboardLayout::KeyMap SimKeyboardLayout::lettersAt(const std::array<quint16, 26>& codes)
{
    KeyMap map;
    for (int i = 0; i < 26; ++i) {
        // Index i is the letter's offset from 'a': 'c' is i = 2, so it takes codes[2], and 'C'
        // takes the same code with Shift.
        map.insert(QString(QChar('a' + i)), KeyStroke{codes[size_t(i)], 0});
        map.insert(QString(QChar('A' + i)), KeyStroke{codes[size_t(i)], ModifierFlag::Shift});
    }
    // Digits always use the US codes, whatever letter codes were given.
    for (int i = 0; i < 10; ++i)
        map.insert(QString(QChar('0' + i)), KeyStroke{kUsDigits[size_t(i)], 0});
    return map;
}

SimKeyboardLayout::KeyMap SimKeyboardLayout::usQwerty()
{
    return lettersAt(kUsLetters);
}

} // namespace tarrow
