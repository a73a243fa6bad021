/*
 * Picks the process-wide application launcher once: the XDG launcher on Linux, the simulated one
 * on every other platform kind.
 */
#include "platform/workspace/ApplicationLauncher.h"

#include "platform/foundation/Platform.h"
#include "platform/workspace/linux/XdgApplicationLauncher.h"
#include "platform/workspace/sim/SimApplicationLauncher.h"

namespace tarrow {

ApplicationLauncher& ApplicationLauncher::shared()
{
    // A function-local static is initialised exactly once, even with concurrent first callers. The
    // object is never deleted, so the reference stays valid until exit.
    static ApplicationLauncher* launcher = []() -> ApplicationLauncher* {
        if (platformKind() == PlatformKind::Linux) return new XdgApplicationLauncher;
        return new SimApplicationLauncher;
    }();
    return *launcher;
}

} // namespace tarrow
