#include "platform/audio/linux/PulseLevelRecorder.h"
#include "platform/audio/linux/PulseWait.h"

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
    const int error = m_context ? pa_context_errno(m_context) : PA_ERR_CONNECTIONREFUSED;
    return QString::fromUtf8(pa_strerror(error ? error : PA_ERR_TIMEOUT));
}

// Loop lock held. Ends after kServerTimeoutMs when the server does not answer.
bool PulseLevelRecorder::waitFor(bool (*done)(PulseLevelRecorder*))
{
    return pulseWaitFor(m_loop, kServerTimeoutMs, [this, done] { return done(this); });
}

bool PulseLevelRecorder::start(QString* error)
{
    if (m_loop) return true;
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        stop();
        return false;
    };
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        if (m_loop) pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        if (error) *error = QStringLiteral("The audio server's main loop could not start.");
        return false;
    }
    pa_threaded_mainloop_lock(m_loop);
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "TarrowMac level meter");
    if (!m_context) {
        pa_threaded_mainloop_unlock(m_loop);
        return fail(QStringLiteral("No audio server connection could be made."));
    }
    pa_context_set_state_callback(
        m_context, [](pa_context*, void* self) { onStateChange(self); }, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        !waitFor([](PulseLevelRecorder* self) {
            return !PA_CONTEXT_IS_GOOD(pa_context_get_state(self->m_context)) ||
                   pa_context_get_state(self->m_context) == PA_CONTEXT_READY;
        }) ||
        pa_context_get_state(m_context) != PA_CONTEXT_READY) {
        const QString why = lastError();
        pa_threaded_mainloop_unlock(m_loop);
        return fail(why);
    }

    const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 1};
    m_stream = pa_stream_new(m_context, "TarrowMac level meter", &spec, nullptr);
    if (!m_stream) {
        const QString why = lastError();
        pa_threaded_mainloop_unlock(m_loop);
        return fail(why);
    }
    pa_buffer_attr attr{};
    attr.maxlength = quint32(-1);
    attr.fragsize = quint32(pa_usec_to_bytes(20000, &spec)); // several reads per 50 ms tick
    pa_stream_set_state_callback(
        m_stream, [](pa_stream*, void* self) { onStateChange(self); }, this);
    pa_stream_set_read_callback(m_stream, onRead, this);
    if (pa_stream_connect_record(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY) < 0 ||
        !waitFor([](PulseLevelRecorder* self) {
            return pa_stream_get_state(self->m_stream) != PA_STREAM_CREATING;
        }) ||
        pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        const QString why = lastError();
        pa_threaded_mainloop_unlock(m_loop);
        return fail(why);
    }
    m_sumSquares = 0;
    m_samples = 0;
    m_started = true;
    m_failure.clear();
    pa_threaded_mainloop_unlock(m_loop);
    return true;
}

void PulseLevelRecorder::stop()
{
    if (!m_loop) return;
    pa_threaded_mainloop_lock(m_loop);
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
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
    m_started = false;
}

// Loop thread, lock held.
void PulseLevelRecorder::onStateChange(void* userdata)
{
    auto* self = static_cast<PulseLevelRecorder*>(userdata);
    if (self->m_started && self->m_failure.isEmpty()) {
        const bool contextLost = !PA_CONTEXT_IS_GOOD(pa_context_get_state(self->m_context));
        const bool streamLost = self->m_stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(self->m_stream));
        if (contextLost || streamLost) self->m_failure = self->lastError();
    }
    signalLoop(self->m_loop);
}

QString PulseLevelRecorder::failure() const
{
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
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        if (data) {
            const auto* samples = static_cast<const qint16*>(data);
            const size_t n = bytes / sizeof(qint16);
            for (size_t i = 0; i < n; ++i) {
                const double x = samples[i] / 32768.0;
                self->m_sumSquares += x * x;
            }
            self->m_samples += n;
        } else {
            self->m_samples += bytes / sizeof(qint16); // a hole: silence
        }
        pa_stream_drop(stream);
    }
}

float PulseLevelRecorder::averagePower()
{
    if (!m_loop) return m_lastPower;
    pa_threaded_mainloop_lock(m_loop);
    if (m_samples > 0) {
        const double meanSquare = m_sumSquares / double(m_samples);
        const double db = meanSquare > 0 ? 10.0 * std::log10(meanSquare) : double(kSilenceDb);
        m_lastPower = float(std::max(db, double(kSilenceDb)));
        m_sumSquares = 0;
        m_samples = 0;
    }
    pa_threaded_mainloop_unlock(m_loop);
    return m_lastPower;
}

} // namespace tarrow
