/*
 * Creates the one accessibility backend on first use and returns it on every later call: AT-SPI on
 * Linux, SimAccessibility elsewhere. The instance is never deleted.
 */
#include "platform/accessibility/Accessibility.h"

#include "platform/accessibility/linux/AtspiAccessibility.h"
#include "platform/accessibility/sim/SimAccessibility.h"
#include "platform/foundation/Platform.h"

namespace tarrow {

Accessibility& Accessibility::shared()
{
    static Accessibility* accessibility = []() -> Accessibility* {
        if (platformKind() == PlatformKind::Linux) return new AtspiAccessibility;
        return new SimAccessibility;
    }();
    return *accessibility;
}

} // namespace tarrow
