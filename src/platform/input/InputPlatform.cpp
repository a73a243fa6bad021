#include "platform/input/InputPlatform.h"

#include "platform/foundation/Platform.h"
#include "platform/input/sim/SimInputPlatform.h"

#include <atomic>

namespace tarrow {

namespace {
std::atomic<InputPlatform*> g_override{nullptr};
} // namespace

std::unique_ptr<EventTap> SimInputPlatform::createEventTap()
{
    auto tap = std::make_unique<SimEventTap>();
    m_lastTap = tap.get();
    return tap;
}

InputPlatform& InputPlatform::shared()
{
    if (InputPlatform* p = g_override.load()) return *p;
    static InputPlatform* instance = new SimInputPlatform();
    return *instance;
}

void InputPlatform::setShared(InputPlatform* platform)
{
    g_override.store(platform);
}

} // namespace tarrow
