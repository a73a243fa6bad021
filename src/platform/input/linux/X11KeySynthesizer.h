#pragma once

#include "platform/input/KeySynthesizer.h"
#include "platform/input/linux/X11Display.h"
#include "platform/input/linux/X11EchoFilter.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <memory>

namespace tarrow {

// Synthesized input through XTest on a connection of its own.
class X11KeySynthesizer final : public KeySynthesizer
{
public:
    X11KeySynthesizer(QByteArray displayName, std::shared_ptr<X11EchoFilter> echoes);
    // Lets go of keys still held: the server keeps synthesized keys down after we disconnect.
    ~X11KeySynthesizer() override;

    bool postKey(quint16 keyCode, bool down, quint64 flags) override;
    bool postKeyStroke(quint16 keyCode, quint64 flags) override;
    bool postMouseButton(QPointF at, bool down) override;
    bool warpPointer(QPointF to) override;
    std::optional<QPointF> pointerPosition() const override;

private:
    bool connected();
    void fakeKey(unsigned x11Keycode, bool down);
    QList<unsigned> modifiersToPress(quint64 flags);
    void releasePutBackKeys();

    QByteArray m_displayName;
    std::shared_ptr<X11EchoFilter> m_echoes;
    X11Display m_display;
    bool m_triedConnect = false;
    QHash<quint16, QList<unsigned>> m_pressedFor; // modifiers we pressed for a key still down
    QHash<quint16, QList<unsigned>> m_liftedFor;  // held modifiers we let go of for a key still down
    QSet<unsigned> m_putBack;                     // held modifiers we pressed again afterwards
};

} // namespace tarrow
