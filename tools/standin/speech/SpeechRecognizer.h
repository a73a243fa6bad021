#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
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
// past maxDecoders a request waits for one to come back. Thread-safe.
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

    // A free decoder, or a new one while fewer than maxDecoders exist; otherwise waits until one
    // comes back, `cancelled` is set or the deadline passes. Empty when cancelled, past the
    // deadline (error() is then unchanged) or when the model cannot be loaded (error() says why).
    Lease lease(const std::atomic<bool>* cancelled = nullptr,
                std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    // Loads the first decoder ahead of the first request, at the lowest priority of the machine,
    // so the load never competes with the program being started.
    void warmUp();
    std::string error() const;

private:
    ps_decoder_s* load();
    void giveBack(ps_decoder_s* decoder);

    const std::string m_modelDir;
    const int m_maxDecoders;
    const std::vector<std::string> m_settings;
    mutable std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<ps_decoder_s*> m_free;
    std::vector<ps_decoder_s*> m_all;
    std::vector<float> m_initialMeans; // the model's cepstral means, as a loaded decoder has them
    int m_loading = 0;
    int m_holds = 0;
    std::string m_error;
};

} // namespace tarrow::standin
