/*
 * Measures the input level of the server's default source for a meter, on a threaded libpulse main
 * loop of its own. start() creates the loop and context and returns without waiting. The context's
 * state callback opens the record stream once the context is ready, and a timer records a timeout
 * if no stream is ready by then. onRead adds each fragment's squared samples into totals that
 * averagePower() turns into decibels and resets; this state is touched only under the loop lock.
 * stop() frees the timer, stream and context before stopping and freeing the loop.
 */
#include "platform/audio/linux/PulseLevelRecorder.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>

namespace tarrow {

namespace {

void signalLoop(void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

} // namespace

PulseLevelRecorder::~PulseLevelRecorder()
{
    stop();
}

QString PulseLevelRecorder::lastError() const
{
    // Without a context the message reads as connection refused, and an errno of 0 reads as a
    // timeout, so a recorded failure does not come out as the success text.
    const int error = m_context ? pa_context_errno(m_context) : PA_ERR_CONNECTIONREFUSED;
    return QString::fromUtf8(pa_strerror(error ? error : PA_ERR_TIMEOUT));
}

bool PulseLevelRecorder::start(QString* error)
{
    // A second start while running keeps the existing connection and reports success.
    if (m_loop) return true;
    m_loop = pa_threaded_mainloop_new();
    // A loop that failed to start is freed here, so a null m_loop means there is nothing for
    // stop() to tear down.
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        if (m_loop) pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        if (error) *error = QStringLiteral("The audio server's main loop could not start.");
        return false;
    }
    // Held to the end of start() so the loop thread's callbacks cannot run before the counters are
    // reset and the callbacks and deadline are in place.
    pa_threaded_mainloop_lock(m_loop);
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "TarrowMac level meter");
    if (!m_context) {
        pa_threaded_mainloop_unlock(m_loop);
        if (error) *error = QStringLiteral("No audio server connection could be made.");
        // The lock is released first because stop() takes it itself before freeing the loop, which
        // is already running.
        stop();
        return false;
    }
    m_sumSquares = 0;
    m_samples = 0;
    m_started = true;
    m_failure.clear();
    // Nothing here waits on the server (this is the UI thread): the connection and then the stream
    // come up on the loop's thread, and what goes wrong on the way is reported by failure().
    pa_context_set_state_callback(
        m_context, [](pa_context*, void* self) { onStateChange(self); }, this);
    // A refused connect is stored, not returned: start() still succeeds and the caller learns of
    // it through failure().
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) m_failure = lastError();
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    timeval when{};
    pa_gettimeofday(&when);
    // kServerTimeoutMs is in milliseconds and the offset is in microseconds, so 2000 ms becomes
    // 2,000,000 µs from now.
    pa_timeval_add(&when, pa_usec_t(kServerTimeoutMs) * PA_USEC_PER_MSEC);
    m_deadline = api->time_new(
        api, &when,
        [](pa_mainloop_api* a, pa_time_event* e, const timeval*, void* userdata) {
            auto* self = static_cast<PulseLevelRecorder*>(userdata);
            // One-shot: the event frees itself and clears m_deadline so stop() does not free it a
            // second time.
            a->time_free(e);
            self->m_deadline = nullptr;
            const bool ready = self->m_stream && pa_stream_get_state(self->m_stream) == PA_STREAM_READY;
            // A timeout is recorded only when the stream is not ready and no earlier, more
            // specific failure was stored.
            if (!ready && self->m_failure.isEmpty())
                self->m_failure = QString::fromUtf8(pa_strerror(PA_ERR_TIMEOUT));
        },
        this);
    pa_threaded_mainloop_unlock(m_loop);
    return true;
}

// Loop thread, lock held: the record stream once the connection is ready.
void PulseLevelRecorder::openStream()
{
    // Signed 16-bit mono, matching onRead, which reads each 2-byte unit as one sample.
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 1};
    m_stream = pa_stream_new(m_context, "TarrowMac level meter", &spec, nullptr);
    if (!m_stream) {
        m_failure = lastError();
        return;
    }
    pa_buffer_attr attr{};
    attr.maxlength = quint32(-1);
    // 20 ms at 44100 Hz mono 16-bit is 882 frames, or 1764 bytes per fragment.
    attr.fragsize = quint32(pa_usec_to_bytes(20000, &spec)); // several reads per 50 ms tick
    pa_stream_set_state_callback(
        m_stream, [](pa_stream*, void* self) { onStateChange(self); }, this);
    pa_stream_set_read_callback(m_stream, onRead, this);
    // The meter stays on the device it started on: when that goes away the stream ends and the
    // meter stops, rather than showing another device's level under the vanished one's name.
    if (pa_stream_connect_record(m_stream, nullptr, &attr,
                                 pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE)) < 0)
        m_failure = lastError();
}

void PulseLevelRecorder::stop()
{
    if (!m_loop) return;
    pa_threaded_mainloop_lock(m_loop);
    if (m_deadline) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
        api->time_free(m_deadline);
        m_deadline = nullptr;
    }
    // Callbacks are cleared before disconnecting so none fires during teardown; disconnect is
    // called only while the stream is still in a good state.
    if (m_stream) {
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_unlock(m_loop);
    // The lock must be released before pa_threaded_mainloop_stop, which waits for the loop thread
    // to end.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
    m_started = false;
}

// Loop thread, lock held.
void PulseLevelRecorder::onStateChange(void* userdata)
{
    auto* self = static_cast<PulseLevelRecorder*>(userdata);
    // Opens the stream on the first READY state; once m_stream is set, later context callbacks
    // skip this.
    if (self->m_context && !self->m_stream && pa_context_get_state(self->m_context) == PA_CONTEXT_READY)
        self->openStream();
    // Only the first failure is kept, so a timeout or earlier error is not overwritten by the loss
    // it leads to.
    if (self->m_started && self->m_failure.isEmpty()) {
        const bool contextLost = !PA_CONTEXT_IS_GOOD(pa_context_get_state(self->m_context));
        const bool streamLost = self->m_stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(self->m_stream));
        if (contextLost || streamLost) self->m_failure = self->lastError();
    }
    signalLoop(self->m_loop);
}

QString PulseLevelRecorder::failure() const
{
    // Before start() or after stop() there is no failure to report.
    if (!m_loop) return {};
    pa_threaded_mainloop_lock(m_loop);
    const QString failure = m_failure;
    pa_threaded_mainloop_unlock(m_loop);
    return failure;
}

// Loop thread, lock held.
void PulseLevelRecorder::onRead(pa_stream* stream, size_t, void* userdata)
{
    auto* self = static_cast<PulseLevelRecorder*>(userdata);
    const void* data = nullptr;
    size_t bytes = 0;
    // Reads every fragment available now; a peek that yields no bytes ends the loop, and each peek
    // that yielded bytes is followed by pa_stream_drop.
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        if (data) {
            const auto* samples = static_cast<const qint16*>(data);
            const size_t n = bytes / sizeof(qint16);
            for (size_t i = 0; i < n; ++i) {
                // Scales to [-1, 1): -32768 becomes -1.0 and 16384 becomes 0.5.
                const double x = samples[i] / 32768.0;
                self->m_sumSquares += x * x;
            }
            self->m_samples += n;
        } else {
            // A hole has no samples but its length still counts, lowering the mean as silence
            // would.
            self->m_samples += bytes / sizeof(qint16); // a hole: silence
        }
        pa_stream_drop(stream);
    }
}

float PulseLevelRecorder::averagePower()
{
    if (!m_loop) return m_lastPower;
    pa_threaded_mainloop_lock(m_loop);
    // With no new samples since the last call, the previous reading stands.
    if (m_samples > 0) {
        const double meanSquare = m_sumSquares / double(m_samples);
        // Mean square to decibels of full scale: a sine of amplitude 0.1 gives a mean square of
        // 0.005, about -23 dB; a mean square of zero, whose log is undefined, becomes kSilenceDb.
        const double db = meanSquare > 0 ? 10.0 * std::log10(meanSquare) : double(kSilenceDb);
        m_lastPower = float(std::max(db, double(kSilenceDb)));
        // Totals are reset so each call covers only the samples since the previous one.
        m_sumSquares = 0;
        m_samples = 0;
    }
    pa_threaded_mainloop_unlock(m_loop);
    return m_lastPower;
}

} // namespace tarrow
