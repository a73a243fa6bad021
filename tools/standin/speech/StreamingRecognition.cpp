// The decoding thread of one streamed recording.
#include "StreamingRecognition.h"

#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tarrow::standin {

namespace {
// The decoder is fed in slices of this many samples (a tenth of a second, its own piece), so a
// stop is noticed at once even when a client sent a large message, and the decoder goes back.
constexpr std::size_t kSlice = std::size_t(Recognition::kSampleRate) / 10;
// Past this much audio held, the memory a stream leaves is handed back when it ends.
constexpr std::size_t kTrimAfterSamples = std::size_t(Recognition::kSampleRate) * 60;

std::atomic<std::size_t> g_queuedInAll{0};
} // namespace

struct StreamingRecognition::Shared
{
    const std::size_t maxQueued;
    const std::size_t maxSamples;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<std::int16_t>> queue;
    std::size_t queued = 0; // samples in queue
    std::size_t taken = 0;  // samples fed in all
    std::size_t mostQueued = 0;
    Done done;
    bool finishing = false;
    std::atomic<bool> stopping{false};

    Shared(std::size_t q, std::size_t s) : maxQueued(q), maxSamples(s) {}
    ~Shared() { g_queuedInAll -= queued; }
};

StreamingRecognition::StreamingRecognition(SpeechRecognizer& recognizer, std::size_t maxQueued,
                                           std::size_t maxSamples)
    : m_shared(std::make_shared<Shared>(maxQueued, maxSamples))
{
    // Detached: a thread busy loading or decoding must never hold up the socket server's thread,
    // which is where a stream ends. The pool is held from here, so it cannot go before the thread
    // has even started.
    std::thread(run, m_shared, SpeechRecognizer::Hold(recognizer)).detach();
}

StreamingRecognition::~StreamingRecognition()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        g_queuedInAll -= m_shared->queued;
        m_shared->queued = 0;
        m_shared->queue.clear();
    }
    m_shared->wake.notify_all();
}

std::size_t StreamingRecognition::queuedInAll()
{
    return g_queuedInAll.load();
}

StreamingRecognition::Fed StreamingRecognition::feed(std::vector<std::int16_t> samples)
{
    Shared& s = *m_shared;
    {
        std::lock_guard lock(s.mutex);
        if (s.finishing) return Fed::taken;
        const std::size_t n = samples.size();
        if (s.taken + n > s.maxSamples) return Fed::tooLong;
        if (s.queued + n > s.maxQueued || g_queuedInAll.load() + n > kMaxQueuedSamplesInAll)
            return Fed::backlogged;
        s.taken += n;
        s.queued += n;
        s.mostQueued = std::max(s.mostQueued, s.queued);
        g_queuedInAll += n;
        s.queue.push_back(std::move(samples));
    }
    s.wake.notify_all();
    return Fed::taken;
}

void StreamingRecognition::finish(Done done)
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->finishing) return;
        m_shared->finishing = true;
        m_shared->done = std::move(done);
    }
    m_shared->wake.notify_all();
}

void StreamingRecognition::run(std::shared_ptr<Shared> shared, SpeechRecognizer::Hold pool)
{
    SpeechRecognizer& recognizer = pool.recognizer();
    ::pthread_setname_np(::pthread_self(), "speech-stream");
    Shared& s = *shared;
    std::optional<Recognition> recognition;
    {
        // The decoder is taken here, not on the socket's thread: loading or waiting for one may
        // take a while, and the audio queues meanwhile (within its bound).
        SpeechRecognizer::Lease decoder = recognizer.lease(&s.stopping);
        if (decoder) recognition.emplace(std::move(decoder));
    }
    bool stopped = false;
    for (;;) {
        std::vector<std::int16_t> samples;
        {
            std::unique_lock lock(s.mutex);
            s.wake.wait(lock, [&s] { return s.stopping || s.finishing || !s.queue.empty(); });
            if (s.stopping) {
                stopped = true;
                break;
            }
            if (s.queue.empty()) break; // finishing, and everything is decoded
            samples = std::move(s.queue.front());
            s.queue.pop_front();
        }
        for (std::size_t at = 0; at < samples.size() && !s.stopping; at += kSlice)
            if (recognition) recognition->feed(samples.data() + at, std::min(kSlice, samples.size() - at));
        std::lock_guard lock(s.mutex);
        if (!s.stopping) { // a stopped stream has let go of its count already
            s.queued -= samples.size();
            g_queuedInAll -= samples.size();
        }
    }
    if (!stopped) {
        Done done;
        {
            std::lock_guard lock(s.mutex);
            done = std::move(s.done);
        }
        if (recognition)
            done(recognition->finish());
        else
            done(std::nullopt);
    }
    recognition.reset(); // the decoder goes back before the memory is trimmed
    bool large = false;
    {
        std::lock_guard lock(s.mutex);
        large = s.mostQueued >= kTrimAfterSamples;
    }
    if (large) ::malloc_trim(0);
}

} // namespace tarrow::standin
