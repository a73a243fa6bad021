/*
 * Chooses the process-wide haptic performer once, based on the platform kind.
 */
#include "platform/screen/HapticFeedback.h"

#include "platform/foundation/Platform.h"

namespace tarrow {

HapticFeedback& HapticFeedback::shared()
{
    // The function-local static is built on the first call and never deleted; under Sim every
    // caller gets the counting twin.
    static HapticFeedback* instance = platformKind() == PlatformKind::Sim
                                          ? static_cast<HapticFeedback*>(new SimHapticFeedback)
                                          : new HapticFeedback;
    return *instance;
}

} // namespace tarrow
