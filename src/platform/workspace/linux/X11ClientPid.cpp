/*
 * Asks the X server which process created a window, through X-Resource client-id queries, and
 * returns the first positive pid in the reply.
 */
#include "platform/workspace/linux/X11ClientPid.h"

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

namespace tarrow {

std::optional<qint32> x11ClientPid(_XDisplay* display, unsigned long window)
{
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XResQueryExtension(display, &event, &error)) return std::nullopt;
    // Client-id queries need version 1.2 or later; older servers give none.
    if (!XResQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 2))
        return std::nullopt;
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    if (XResQueryClientIds(display, 1, &spec, &count, &ids) != Success) return std::nullopt;
    std::optional<qint32> pid;
    for (long i = 0; i < count && !pid; ++i) {
        if (XResGetClientIdType(&ids[i]) != XRES_CLIENT_ID_PID) continue;
        if (const pid_t value = XResGetClientPid(&ids[i]); value > 0) pid = qint32(value);
    }
    // Freed whether or not a pid was found.
    XResClientIdsDestroy(count, ids);
    return pid;
}

} // namespace tarrow
