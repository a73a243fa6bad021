#pragma once

#include <pulse/thread-mainloop.h>

namespace tarrow {

// Holds a threaded main loop's lock for a scope: every libpulse call outside the loop's own
// callbacks is made under it.
class PulseLoopLock
{
public:
    explicit PulseLoopLock(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~PulseLoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    PulseLoopLock(const PulseLoopLock&) = delete;
    PulseLoopLock& operator=(const PulseLoopLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

} // namespace tarrow
