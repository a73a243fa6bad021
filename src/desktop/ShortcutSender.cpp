/*
 * Creates one keystroke sender for the process on the first call: the XTest backend on Linux, the
 * simulated one elsewhere; it is never deleted.
 */
#include "desktop/ShortcutSender.h"

#include "desktop/linux/XTestShortcutSender.h"
#include "desktop/sim/SimShortcutSender.h"
#include "platform/foundation/Platform.h"

namespace tarrow {

ShortcutSender& ShortcutSender::shared()
{
    static ShortcutSender* sender = []() -> ShortcutSender* {
        if (platformKind() == PlatformKind::Linux) return new XTestShortcutSender;
        return new SimShortcutSender;
    }();
    return *sender;
}

} // namespace tarrow
