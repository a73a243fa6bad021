#pragma once

#include "platform/audio/LevelRecorder.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_time_event;

namespace tarrow {

// A record stream of 44.1 kHz mono 16-bit samples on the server's default source, on a connection
// of its own so a meter never disturbs capture. start() never waits on the server: the connection
// and the stream come up on the loop's thread, and a failure on the way (or no stream after
// kServerTimeoutMs) is reported by failure().
class PulseLevelRecorder final : public LevelRecorder
{
public:
    PulseLevelRecorder() = default;
    ~PulseLevelRecorder() override;
    PulseLevelRecorder(const PulseLevelRecorder&) = delete;
    PulseLevelRecorder& operator=(const PulseLevelRecorder&) = delete;

    static constexpr int kServerTimeoutMs = 2000;

    bool start(QString* error) override;
    void stop() override;
    float averagePower() override;
    QString failure() const override;

private:
    static void onRead(pa_stream* stream, size_t bytes, void* self);
    static void onStateChange(void* self);
    void openStream();
    QString lastError() const;

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_time_event* m_deadline = nullptr;
    // Guarded by the loop lock.
    double m_sumSquares = 0;
    quint64 m_samples = 0;
    float m_lastPower = kSilenceDb;
    bool m_started = false;
    QString m_failure;
};

} // namespace tarrow
