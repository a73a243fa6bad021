/*
 * Scripted tap for tests: press, release and repeat build KeyEvents with the flags of the
 * modifiers then held, and post asks the installed handler and files each event as swallowed or
 * delivered.
 */
#include "platform/input/sim/SimEventTap.h"

#include "platform/input/KeyCodes.h"

namespace tarrow {

bool SimEventTap::install(Handler handler)
{
    // A failing install changes no state, not even the install count.
    if (m_installFails) return false;
    m_handler = std::move(handler);
    m_installed = true;
    m_enabled = true;
    ++m_installCount;
    return true;
}

void SimEventTap::remove()
{
    m_installed = false;
    m_handler = {};
}

void SimEventTap::setEnabled(bool enabled)
{
    // While re-enabling fails, even setEnabled(true) leaves the tap disabled.
    m_enabled = enabled && !m_reenableFails;
}

void SimEventTap::disableBySystem()
{
    m_enabled = false;
    Q_EMIT disabledBySystem();
}

quint64 SimEventTap::currentFlags() const
{
    quint64 flags = 0;
    for (quint16 key : m_heldModifiers)
        flags |= ModifierFlag::forKey(key);
    return flags;
}

bool SimEventTap::press(quint16 keyCode)
{
    if (VirtualKey::isModifierKey(keyCode)) {
        // Inserted before the flags are read, so a modifier's own press reports flags that include
        // it; release removes it first, so its flags exclude it.
        m_heldModifiers.insert(keyCode);
        return post({KeyEventType::FlagsChanged, keyCode, currentFlags(), false});
    }
    return post({KeyEventType::KeyDown, keyCode, currentFlags(), false});
}

bool SimEventTap::release(quint16 keyCode)
{
    if (VirtualKey::isModifierKey(keyCode)) {
        m_heldModifiers.remove(keyCode);
        return post({KeyEventType::FlagsChanged, keyCode, currentFlags(), false});
    }
    return post({KeyEventType::KeyUp, keyCode, currentFlags(), false});
}

bool SimEventTap::repeat(quint16 keyCode)
{
    return post({KeyEventType::KeyDown, keyCode, currentFlags(), true});
}

bool SimEventTap::post(const KeyEvent& event)
{
    // Short-circuits: the handler runs only while the tap is installed and enabled.
    const bool swallow = m_installed && m_enabled && m_handler && m_handler(event);
    (swallow ? m_swallowed : m_delivered).append(event);
    return swallow;
}

void SimEventTap::clearHistory()
{
    m_delivered.clear();
    m_swallowed.clear();
}

} // namespace tarrow
