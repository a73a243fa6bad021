#pragma once

#include "platform/input/KeySynthesizer.h"

#include <QList>

namespace tarrow {

// Records what would have been posted.
class SimKeySynthesizer final : public KeySynthesizer
{
public:
    struct Posted
    {
        enum class Kind { Key, MouseButton, Warp };
        Kind kind = Kind::Key;
        quint16 keyCode = 0;
        bool down = false;
        quint64 flags = 0;
        QPointF at;

        bool operator==(const Posted&) const = default;
    };

    bool postKey(quint16 keyCode, bool down, quint64 flags) override;
    // Recorded as its key down and key up, one right after the other.
    bool postKeyStroke(quint16 keyCode, quint64 flags) override;
    bool postMouseButton(QPointF at, bool down) override;
    bool warpPointer(QPointF to) override;
    std::optional<QPointF> pointerPosition() const override { return m_pointer; }

    const QList<Posted>& posted() const { return m_posted; }
    void clear() { m_posted.clear(); }
    // Failure injection: every post answers false and records nothing.
    void setFails(bool fails) { m_fails = fails; }
    void setPointerPosition(std::optional<QPointF> at) { m_pointer = at; }

private:
    QList<Posted> m_posted;
    std::optional<QPointF> m_pointer = QPointF(0, 0);
    bool m_fails = false;
};

} // namespace tarrow
