/*
 * Blocks a thread holding the loop lock until a condition holds or a one-shot loop timer expires
 * and signals the wait.
 */
#include "platform/audio/linux/PulseWait.h"

#include <pulse/pulseaudio.h>

namespace tarrow {

bool pulseWaitFor(pa_threaded_mainloop* loop, int timeoutMs, const std::function<bool()>& done)
{
    // Already true: returns without arming a timer.
    if (done()) return true;
    struct Alarm
    {
        pa_threaded_mainloop* loop;
        bool expired = false;
    } alarm{loop};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC);
    pa_time_event* timer = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
            auto* a = static_cast<Alarm*>(userdata);
            a->expired = true;
            pa_threaded_mainloop_signal(a->loop, 0);
        },
        &alarm);
    bool finished = false;
    // Each wait releases the lock; any signal on the loop wakes it and done() is checked again.
    while (!(finished = done()) && !alarm.expired)
        pa_threaded_mainloop_wait(loop);
    api->time_free(timer);
    return finished;
}

} // namespace tarrow
