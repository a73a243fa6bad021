#include "platform/screen/HapticFeedback.h"

#include "platform/foundation/Platform.h"

#include <atomic>

namespace tarrow {

namespace {
std::atomic<HapticFeedback*> g_override{nullptr};
}

HapticFeedback& HapticFeedback::shared()
{
    if (HapticFeedback* p = g_override.load()) return *p;
    static HapticFeedback* instance = platformKind() == PlatformKind::Sim
                                          ? static_cast<HapticFeedback*>(new SimHapticFeedback)
                                          : new HapticFeedback;
    return *instance;
}

void HapticFeedback::setShared(HapticFeedback* performer)
{
    g_override.store(performer);
}

} // namespace tarrow
