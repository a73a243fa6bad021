/*
 * Picks the process-wide URL opener once: the desktop opener on Linux, the simulated one
 * otherwise.
 */
#include "platform/workspace/UrlOpener.h"

#include "platform/foundation/Platform.h"
#include "platform/workspace/linux/DesktopUrlOpener.h"
#include "platform/workspace/sim/SimUrlOpener.h"

namespace tarrow {

UrlOpener& UrlOpener::shared()
{
    // Initialised once on first use, even under concurrent calls, and never deleted.
    static UrlOpener* opener = []() -> UrlOpener* {
        if (platformKind() == PlatformKind::Linux) return new DesktopUrlOpener;
        return new SimUrlOpener;
    }();
    return *opener;
}

} // namespace tarrow
