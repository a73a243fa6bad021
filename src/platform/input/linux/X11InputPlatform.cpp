#include "platform/input/linux/X11InputPlatform.h"

#include "platform/input/linux/X11EventTap.h"
#include "platform/input/linux/X11SwallowAllTap.h"

namespace tarrow {

X11InputPlatform::X11InputPlatform(QByteArray displayName)
    : m_displayName(std::move(displayName)), m_echoes(std::make_shared<X11EchoFilter>()),
      m_synthesizer(m_displayName, m_echoes), m_layout(m_displayName)
{
}

std::unique_ptr<EventTap> X11InputPlatform::createEventTap()
{
    return std::make_unique<X11EventTap>(m_displayName, m_echoes);
}

std::unique_ptr<EventTap> X11InputPlatform::createSwallowAllEventTap()
{
    return std::make_unique<X11SwallowAllTap>(m_displayName, createEventTap());
}

} // namespace tarrow
