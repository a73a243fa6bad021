#include "platform/input/InputPlatform.h"

#include "platform/foundation/Platform.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "platform/input/sim/SimInputPlatform.h"

namespace tarrow {

std::unique_ptr<EventTap> SimInputPlatform::createEventTap()
{
    auto tap = std::make_unique<SimEventTap>();
    m_lastTap = tap.get();
    return tap;
}

InputPlatform& InputPlatform::shared()
{
    static InputPlatform* instance = platformKind() == PlatformKind::Linux
                                         ? static_cast<InputPlatform*>(new X11InputPlatform())
                                         : static_cast<InputPlatform*>(new SimInputPlatform());
    return *instance;
}

} // namespace tarrow
