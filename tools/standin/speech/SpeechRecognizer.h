#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct ps_decoder_s;

namespace tarrow::standin {

// CMU PocketSphinx with its US English model, for the offline backend. A decoder of this
// PocketSphinx owns its models (there is no cheap copy over a shared acoustic model), so each
// recognition in flight takes one from a small pool: a decoder is loaded when the first request
// needs it (or by warmUp), kept for the life of the process and handed from request to request;
// past maxDecoders a request waits for one to come back. One decoder loads at a time (about 100 MB
// and seconds of CPU each): a request that finds one loading waits for it rather than starting
// another. Thread-safe.
class SpeechRecognizer
{
public:
    // A decoder lent to one recognition; it goes back to the pool when the lease ends.
    class Lease
    {
    public:
        Lease() = default;
        Lease(SpeechRecognizer* owner, ps_decoder_s* decoder) : m_owner(owner), m_decoder(decoder) {}
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        ps_decoder_s* decoder() const { return m_decoder; }
        explicit operator bool() const { return m_decoder != nullptr; }
        // Frames per second of the decoder's word times.
        int frameRate() const;
        // Starts a new stream: times count from zero, and the channel estimate is the model's own
        // again, so what a recording gives does not depend on the recordings before it.
        void startStream();

    private:
        SpeechRecognizer* m_owner = nullptr;
        ps_decoder_s* m_decoder = nullptr;
    };

    // Keeps the pool from going while a thread that has yet to lease from it (a stream's decoding
    // thread, which may not have started) runs: the destructor waits for it as for a lease. Taken
    // where the pool surely lives, before that thread starts.
    class Hold
    {
    public:
        explicit Hold(SpeechRecognizer& owner);
        Hold(Hold&& other) noexcept : m_owner(other.m_owner) { other.m_owner = nullptr; }
        Hold& operator=(Hold&&) = delete;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

        SpeechRecognizer& recognizer() const { return *m_owner; }

    private:
        SpeechRecognizer* m_owner;
    };

    // modelDir holds the en-us folder (acoustic model, language model, dictionary). `settings` are
    // decoder options ("-beam", "1e-60", ...) over the tuned defaults, for the speech benchmarks.
    explicit SpeechRecognizer(std::string modelDir, int maxDecoders = 3,
                              std::vector<std::string> settings = {});
    // Waits until every lease and hold has ended and no decoder is loading.
    ~SpeechRecognizer();
    SpeechRecognizer(const SpeechRecognizer&) = delete;
    SpeechRecognizer& operator=(const SpeechRecognizer&) = delete;

    // Where the system's PocketSphinx keeps its models.
    static std::string defaultModelDir();

    // A free decoder, the one being loaded, or a new one while fewer than maxDecoders exist (once
    // none has come back for a short grace counted from `waitingSince`, this call's start when
    // unset: a request that asks again and again with short deadlines passes its first call's);
    // otherwise waits until one comes back, `cancelled` is set or the deadline passes. A load this
    // call has taken over runs to its end whatever the deadline. Empty when cancelled, past the
    // deadline (error() is then unchanged) or when the model cannot be loaded (error() says why).
    Lease lease(const std::atomic<bool>* cancelled = nullptr,
                std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt,
                std::optional<std::chrono::steady_clock::time_point> waitingSince = std::nullopt);
    // Loads the first decoder ahead of the first request, at the lowest priority of the machine,
    // so the load never competes with the program being started. Once a request waits for it, the
    // load goes on at that request's priority: the loading thread is raised where the system allows
    // it, and otherwise hands the rest of the load to the request at the end of the current step.
    void warmUp();
    std::string error() const;
    // A decoder is being loaded (it ends the wait of a request for one).
    bool loading() const;
    // Loads begun over the pool's life.
    int loadsBegun() const;

private:
    struct Load;
    class Waiting;
    std::shared_ptr<Load> newLoad() const;
    // Under the lock: the load the caller waits for is hurried, and a while passes.
    void waitForLoad(std::unique_lock<std::mutex>& lock,
                     std::optional<std::chrono::steady_clock::time_point> deadline);
    // Under the lock: runs the load's remaining steps, handing them over at a step's end when
    // lowPriority and someone waits. The decoder when this thread finished it (now the caller's),
    // otherwise null (failed: error() says why; or carried on by another thread).
    ps_decoder_s* carryOnLoading(std::unique_lock<std::mutex>& lock, bool lowPriority);
    ps_decoder_s* loaded();
    void giveBack(ps_decoder_s* decoder);

    const std::string m_modelDir;
    const int m_maxDecoders;
    const std::vector<std::string> m_settings;
    mutable std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<ps_decoder_s*> m_free;
    std::vector<ps_decoder_s*> m_all;
    std::vector<float> m_initialMeans; // the model's cepstral means, as a loaded decoder has them
    std::shared_ptr<Load> m_load;      // the one load under way
    int m_waitingForLoad = 0;
    int m_loadsBegun = 0;
    int m_loadsFailed = 0;
    int m_holds = 0;
    std::string m_error;
};

} // namespace tarrow::standin
