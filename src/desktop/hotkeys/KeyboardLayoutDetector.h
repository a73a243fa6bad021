#pragma once

#include "platform/input/KeyboardLayout.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace tarrow {

// Watches the selected keyboard layout and answers which key types a character in it, so that
// shortcuts sent to other applications (Ctrl+V, Ctrl+A, Ctrl+L) follow the user's layout.
class KeyboardLayoutDetector : public QObject
{
    Q_OBJECT
public:
    enum class KeyboardLayoutType { qwerty, dvorak, colemak, azerty, bepo, gallium, graphite, other };
    Q_ENUM(KeyboardLayoutType)

    static QString rawValue(KeyboardLayoutType type);
    static std::optional<KeyboardLayoutType> fromRawValue(const QString& raw);
    static KeyboardLayoutType detectLayoutType(const QString& identifier, const QString& name);

    explicit KeyboardLayoutDetector(KeyboardLayout& layout, QObject* parent = nullptr);

    // The key code that types `character` (the letter key for "V" or "v") in the current layout:
    // looked up in the layout's own key map; when that has no key for it, in the built-in table of
    // the detected layout type, then of QWERTY; 9 when nothing knows it.
    quint16 keyCode(const QString& character) const;

    void refreshLayout();
    KeyboardLayoutType currentLayoutType() const { return m_type; }
    QString currentLayoutName() const { return m_name; }

private:
    void keyboardLayoutChanged();

    KeyboardLayout& m_layout;
    KeyboardLayoutType m_type = KeyboardLayoutType::qwerty;
    QString m_name = QStringLiteral("Unknown");
    QHash<KeyboardLayoutType, QHash<QString, quint16>> m_keyCodeMappings;
};

} // namespace tarrow
