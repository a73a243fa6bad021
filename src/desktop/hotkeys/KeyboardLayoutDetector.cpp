/*
 * Classifies the current keyboard layout from its input source identifier and localized name, and
 * finds the key code that types a given letter for shortcuts. A static table ties each layout type
 * to a raw name and fallback key codes for V and C. The constructor copies those codes into
 * m_keyCodeMappings, reads the current source once and refreshes on each layoutChanged. keyCode
 * asks the layout for a real keystroke first, then falls back to the table and finally to the
 * QWERTY entry.
 */
#include "desktop/hotkeys/KeyboardLayoutDetector.h"

#include "platform/foundation/Logger.h"

namespace tarrow {

using Type = KeyboardLayoutDetector::KeyboardLayoutType;

namespace {
// One row per layout type: its raw name, then fallback key codes for V and for C.
struct TypeInfo
{
    Type type;
    const char* raw;
    quint16 v;
    quint16 c;
};
const TypeInfo kTypes[] = {
    {Type::qwerty, "QWERTY", 9, 8},      {Type::dvorak, "Dvorak", 47, 34}, {Type::colemak, "Colemak", 9, 8},
    {Type::azerty, "AZERTY", 9, 8},      {Type::bepo, "Bépo", 32, 4},      {Type::gallium, "Gallium", 40, 1},
    {Type::graphite, "Graphite", 40, 1}, {Type::other, "Other", 9, 8},
};

// Case-sensitive substring match; callers lower-case the text first.
bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (text.contains(QString::fromUtf8(word))) return true;
    return false;
}
} // namespace

QString KeyboardLayoutDetector::rawValue(Type type)
{
    // A type missing from kTypes gives an empty string.
    for (const TypeInfo& info : kTypes)
        if (info.type == type) return QString::fromUtf8(info.raw);
    return {};
}

std::optional<Type> KeyboardLayoutDetector::fromRawValue(const QString& raw)
{
    // Exact, case-sensitive match against the raw names, so "qwerty" gives nullopt.
    for (const TypeInfo& info : kTypes)
        if (raw == QString::fromUtf8(info.raw)) return info.type;
    return std::nullopt;
}

Type KeyboardLayoutDetector::detectLayoutType(const QString& identifier, const QString& name)
{
    const QString id = identifier.toLower();
    const QString n = name.toLower();
    // Earlier checks win, so a name holding both "dvorak" and "french" is Dvorak; anything
    // unmatched is QWERTY.
    if (containsAny(id, {"bepo", "bépo"}) || containsAny(n, {"bepo", "bépo"})) return Type::bepo;
    if (id.contains(u"gallium") || n.contains(u"gallium")) return Type::gallium;
    if (id.contains(u"graphite") || n.contains(u"graphite")) return Type::graphite;
    if (id.contains(u"dvorak") || n.contains(u"dvorak")) return Type::dvorak;
    if (id.contains(u"colemak") || n.contains(u"colemak")) return Type::colemak;
    if (containsAny(id, {"french", "belgian", "azerty"}) || containsAny(n, {"french", "belgian", "azerty"}))
        return Type::azerty;
    // Qwertz, German and Swiss layouts map to Other.
    if (containsAny(id, {"qwertz", "german", "swiss"}) || containsAny(n, {"german", "swiss"}))
        return Type::other;
    return Type::qwerty;
}

KeyboardLayoutDetector::KeyboardLayoutDetector(KeyboardLayout& layout, QObject* parent)
    : QObject(parent), m_layout(layout)
{
    for (const TypeInfo& info : kTypes)
        m_keyCodeMappings[info.type] = {{QStringLiteral("V"), info.v}, {QStringLiteral("C"), info.c}};
    refreshLayout();
    connect(&m_layout, &KeyboardLayout::layoutChanged, this, &KeyboardLayoutDetector::keyboardLayoutChanged);
}

void KeyboardLayoutDetector::keyboardLayoutChanged()
{
    tlog(QStringLiteral("[KeyboardLayoutDetector] Keyboard layout changed, refreshing..."));
    refreshLayout();
}

void KeyboardLayoutDetector::refreshLayout()
{
    const auto source = m_layout.currentSource();
    // Both failures fall back to QWERTY named Unknown, so keyCode still has a mapping to use.
    if (!source) {
        tlog(QStringLiteral("[KeyboardLayoutDetector] Warning: Could not get current keyboard input source"));
        m_type = Type::qwerty;
        m_name = QStringLiteral("Unknown");
        return;
    }
    if (source->id.isEmpty()) {
        tlog(QStringLiteral("[KeyboardLayoutDetector] Warning: Could not get input source ID"));
        m_type = Type::qwerty;
        m_name = QStringLiteral("Unknown");
        return;
    }
    // An empty name is stored as Unknown and also used for detection, so the identifier alone
    // classifies such a layout.
    m_name = source->localizedName.isEmpty() ? QStringLiteral("Unknown") : source->localizedName;
    m_type = detectLayoutType(source->id, m_name);
}

quint16 KeyboardLayoutDetector::keyCode(const QString& character) const
{
    // The unshifted key: the shortcut is Ctrl plus the key that types the lower-case letter.
    if (const auto stroke = m_layout.keyStroke(character.toLower())) return stroke->keyCode;

    // Table keys are upper-case, so "v" and "V" both find the V entry; only V and C exist there.
    const QString upper = character.toUpper();
    const auto& mapping = m_keyCodeMappings.value(m_type);
    if (const auto it = mapping.constFind(upper); it != mapping.constEnd()) return *it;
    tlog(
        QStringLiteral("[KeyboardLayoutDetector] Warning: No key code found for character '%1' in layout %2, "
                       "using QWERTY default")
            .arg(character, rawValue(m_type)));
    // Last resort: the QWERTY entry for the letter, or the literal 9 when it has none.
    return m_keyCodeMappings.value(Type::qwerty).value(upper, 9);
}

} // namespace tarrow
