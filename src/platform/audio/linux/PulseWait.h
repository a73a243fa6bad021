#pragma once

#include <functional>

struct pa_threaded_mainloop;

namespace tarrow {

// Waits on the threaded loop until done() holds or timeoutMs pass without it; the loop lock must be held.
// A server that never answers must not hang the caller. Returns whether done() held.
bool pulseWaitFor(pa_threaded_mainloop* loop, int timeoutMs, const std::function<bool()>& done);

} // namespace tarrow
