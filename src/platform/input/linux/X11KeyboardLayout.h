#pragma once

#include "platform/input/KeyboardLayout.h"
#include "platform/input/linux/X11Display.h"

#include <QSocketNotifier>
#include <memory>

struct _XkbDesc;

namespace tarrow {

// The XKB keyboard: the current group is the input source ("fr", "us(dvorak)" from the rules
// names, the group's own name as the localized name), its key map answers keyStroke(), and
// keymap, group and rules-name changes emit layoutChanged.
class X11KeyboardLayout final : public KeyboardLayout
{
    Q_OBJECT
public:
    explicit X11KeyboardLayout(QByteArray displayName, QObject* parent = nullptr);
    ~X11KeyboardLayout() override;

    std::optional<KeyboardInputSource> currentSource() const override;
    std::optional<KeyStroke> keyStroke(const QString& character) const override;

private:
    struct XkbFree
    {
        void operator()(_XkbDesc* desc) const;
    };
    void readEvents();
    void reloadKeymap();
    int currentGroup() const;

    X11Display m_display;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<_XkbDesc, XkbFree> m_xkb;
    int m_xkbEventBase = 0;
    unsigned long m_rulesAtom = 0;
};

} // namespace tarrow
