#include "platform/input/InputPlatform.h"

#include "platform/input/sim/SimInputPlatform.h"

namespace tarrow {

std::unique_ptr<EventTap> SimInputPlatform::createEventTap()
{
    auto tap = std::make_unique<SimEventTap>();
    m_lastTap = tap.get();
    return tap;
}

} // namespace tarrow
