/*
 * Hands out one process-wide Workspace: the X11 desktop on Linux, the simulated one elsewhere.
 */
#include "platform/workspace/Workspace.h"

#include "platform/foundation/Platform.h"
#include "platform/workspace/linux/X11Workspace.h"
#include "platform/workspace/sim/SimWorkspace.h"

namespace tarrow {

Workspace& Workspace::shared()
{
    // Made on the first call only and never deleted here.
    static Workspace* workspace = []() -> Workspace* {
        if (platformKind() == PlatformKind::Linux) return new X11Workspace({});
        return new SimWorkspace;
    }();
    return *workspace;
}

} // namespace tarrow
