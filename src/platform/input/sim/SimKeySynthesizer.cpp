/*
 * Records each requested post, in call order, instead of sending it; with failure injected every
 * call returns false before recording anything.
 */
#include "platform/input/sim/SimKeySynthesizer.h"

namespace tarrow {

bool SimKeySynthesizer::postKey(quint16 keyCode, bool down, quint64 flags)
{
    if (m_fails) return false;
    m_posted.append({Posted::Kind::Key, keyCode, down, flags, {}});
    return true;
}

bool SimKeySynthesizer::postKeyStroke(quint16 keyCode, quint64 flags)
{
    if (m_fails) return false;
    m_posted.append({Posted::Kind::Key, keyCode, true, flags, {}});
    m_posted.append({Posted::Kind::Key, keyCode, false, flags, {}});
    return true;
}

bool SimKeySynthesizer::postMouseButton(QPointF at, bool down)
{
    if (m_fails) return false;
    m_posted.append({Posted::Kind::MouseButton, 0, down, 0, at});
    return true;
}

bool SimKeySynthesizer::warpPointer(QPointF to)
{
    if (m_fails) return false;
    m_posted.append({Posted::Kind::Warp, 0, false, 0, to});
    // Only a warp moves the reported pointer position; a mouse-button post at another point leaves
    // it unchanged.
    m_pointer = to;
    return true;
}

} // namespace tarrow
