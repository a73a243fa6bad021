// The decoder pool of the offline recogniser.
#include "SpeechRecognizer.h"
#include "DecoderLoad.h"

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/feat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <sys/resource.h>
#include <type_traits>
#include <unistd.h>

namespace tarrow::standin {

namespace {
// How long a lease waits for a decoder to come back before it loads another.
constexpr auto kReturnGrace = std::chrono::seconds(2);

// Search settings traded for speed on one core (bench/SpeechBench.cpp has the real-time factor,
// bench/SpeechAccuracyBench.cpp the word errors): a longer phone look-ahead costs next to nothing in
// words, but at 3000 active HMMs per frame a held-out voice lost one word in twelve in quiet and one
// in five through the 20 dB gain and limiter (one in twenty and one in twelve at 6000, for a third
// more decoding time; 10000 and the default 30000 gain little more). Noise and breath are let
// into a sentence more readily (filler transitions at 1e-4, not 1e-8): at 10 dB of white noise the
// held-out voices then lose 12 words fewer in 430, and the other conditions stay within a word.
constexpr const char* kTuning[] = {"-maxhmmpf", "6000", "-pl_window", "10", "-fillprob", "1e-4"};
} // namespace

SpeechRecognizer::Lease::Lease(Lease&& other) noexcept : m_owner(other.m_owner), m_decoder(other.m_decoder)
{
    other.m_decoder = nullptr;
}

SpeechRecognizer::Lease& SpeechRecognizer::Lease::operator=(Lease&& other) noexcept
{
    if (this != &other) {
        if (m_decoder) m_owner->giveBack(m_decoder);
        m_owner = other.m_owner;
        m_decoder = other.m_decoder;
        other.m_decoder = nullptr;
    }
    return *this;
}

SpeechRecognizer::Lease::~Lease()
{
    if (m_decoder) m_owner->giveBack(m_decoder);
}

int SpeechRecognizer::Lease::frameRate() const
{
    return m_decoder ? int(cmd_ln_int32_r(ps_get_config(m_decoder), "-frate")) : 100;
}

void SpeechRecognizer::Lease::startStream()
{
    if (!m_decoder) return;
    ps_start_stream(m_decoder);
    static_assert(std::is_same_v<mfcc_t, float>);
    std::vector<float> means;
    {
        std::lock_guard lock(m_owner->m_mutex);
        means = m_owner->m_initialMeans;
    }
    if (feat_t* feat = ps_get_feat(m_decoder); feat && int(means.size()) == feat_cepsize(feat))
        cmn_live_set(feat->cmn_struct, means.data());
}

SpeechRecognizer::Hold::Hold(SpeechRecognizer& owner) : m_owner(&owner)
{
    std::lock_guard lock(m_owner->m_mutex);
    ++m_owner->m_holds;
}

SpeechRecognizer::Hold::~Hold()
{
    if (!m_owner) return;
    // Told under the lock: the destructor cannot see the count drop and free the pool before the
    // notification is done with it.
    std::lock_guard lock(m_owner->m_mutex);
    --m_owner->m_holds;
    m_owner->m_returned.notify_all();
}

SpeechRecognizer::SpeechRecognizer(std::string modelDir, int maxDecoders, std::vector<std::string> settings)
    : m_modelDir(std::move(modelDir)), m_maxDecoders(maxDecoders < 1 ? 1 : maxDecoders),
      m_settings(std::move(settings))
{
}

SpeechRecognizer::~SpeechRecognizer()
{
    std::unique_lock lock(m_mutex);
    m_returned.wait(lock, [this] { return !m_load && m_holds == 0 && m_free.size() == m_all.size(); });
    for (ps_decoder_t* decoder : m_all)
        ps_free(decoder);
}

std::string SpeechRecognizer::defaultModelDir()
{
    return TARROW_SPEECH_MODEL_DIR;
}

// The one load under way, and who carries it on: between its steps it may change threads, so a
// request waiting for it never waits on a starved thread for more than a step.
struct SpeechRecognizer::Load
{
    explicit Load(std::unique_ptr<DecoderLoad> s) : steps(std::move(s)) {}
    const std::unique_ptr<DecoderLoad> steps; // run by the thread carrying the load on
    // Under the pool's lock.
    bool running = false; // a thread carries the load on; unset while it is handed over
    bool lowPriority = false;
    pid_t runner = 0;
    const std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
};

// Counts a request as waiting for the load while it is in lease(), so the load is not left to a
// starved thread in the moments between its waits.
class SpeechRecognizer::Waiting
{
public:
    explicit Waiting(SpeechRecognizer& owner) : m_owner(owner) {}
    ~Waiting() { stop(); }
    void start()
    {
        if (!m_counted) ++m_owner.m_waitingForLoad;
        m_counted = true;
    }
    // Told to the thread of a load handed over and not taken, which goes on itself.
    void stop()
    {
        if (!m_counted) return;
        m_counted = false;
        --m_owner.m_waitingForLoad;
        m_owner.m_returned.notify_all();
    }

private:
    SpeechRecognizer& m_owner;
    bool m_counted = false;
};

std::shared_ptr<SpeechRecognizer::Load> SpeechRecognizer::newLoad() const
{
    std::string dict = m_modelDir + "/en-us/cmudict-en-us.dict";
    std::string lm = m_modelDir + "/en-us/en-us.lm.bin";
    std::vector<std::string> args = {"-hmm", m_modelDir + "/en-us/en-us"};
    // An option named twice is an error to the decoder: a setting replaces the tuned value.
    const auto set = [&](const std::string& name, const std::string& value) {
        if (name == "-dict") return void(dict = value);
        if (name == "-lm") return void(lm = value);
        for (std::size_t i = 0; i + 1 < args.size(); i += 2)
            if (args[i] == name) return void(args[i + 1] = value);
        args.push_back(name);
        args.push_back(value);
    };
    for (std::size_t i = 0; i + 1 < std::size(kTuning); i += 2)
        set(kTuning[i], kTuning[i + 1]);
    for (std::size_t i = 0; i + 1 < m_settings.size(); i += 2)
        set(m_settings[i], m_settings[i + 1]);
    return std::make_shared<Load>(
        std::make_unique<DecoderLoad>(m_modelDir, std::move(args), std::move(dict), std::move(lm)));
}

SpeechRecognizer::Lease
SpeechRecognizer::lease(const std::atomic<bool>* cancelled,
                        std::optional<std::chrono::steady_clock::time_point> deadline,
                        std::optional<std::chrono::steady_clock::time_point> waitingSince)
{
    const auto graceEnds = waitingSince.value_or(std::chrono::steady_clock::now()) + kReturnGrace;
    std::unique_lock lock(m_mutex);
    Waiting waiting(*this);
    const int failedBefore = m_loadsFailed;
    for (;;) {
        if (cancelled && *cancelled) return {};
        if (deadline && std::chrono::steady_clock::now() >= *deadline) return {};
        if (!m_free.empty()) {
            ps_decoder_t* decoder = m_free.back();
            m_free.pop_back();
            return Lease(this, decoder);
        }
        if (m_loadsFailed != failedBefore) return {}; // error() says why
        if (m_load) {
            waiting.start();
            if (!m_load->running) {
                // Handed over by a starved thread: carried on at this one's priority.
                waiting.stop();
                if (ps_decoder_t* decoder = carryOnLoading(lock, false)) return Lease(this, decoder);
                continue;
            }
            waitForLoad(lock, deadline);
            continue;
        }
        waiting.stop();
        if (int(m_all.size()) < m_maxDecoders) {
            // One that comes back soon (from a stream that just ended) is cheaper than another
            // (about 100 MB and seconds to load).
            if (!m_all.empty() && std::chrono::steady_clock::now() < graceEnds) {
                m_returned.wait_until(lock, deadline ? std::min(graceEnds, *deadline) : graceEnds);
                continue;
            }
            m_load = newLoad();
            ++m_loadsBegun;
            if (ps_decoder_t* decoder = carryOnLoading(lock, false)) return Lease(this, decoder);
            continue;
        }
        m_returned.wait_for(lock, std::chrono::milliseconds(100));
    }
}

void SpeechRecognizer::waitForLoad(std::unique_lock<std::mutex>& lock,
                                   std::optional<std::chrono::steady_clock::time_point> deadline)
{
    // The waiter's own priority is lent to a starved load where the system allows it (an ordinary
    // user may only lower a priority); elsewhere the load is handed over at its next step.
    const int mine = ::getpriority(PRIO_PROCESS, 0);
    if (m_load->lowPriority && ::getpriority(PRIO_PROCESS, id_t(m_load->runner)) > mine &&
        ::setpriority(PRIO_PROCESS, id_t(m_load->runner), mine) == 0)
        m_load->lowPriority = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    if (deadline) until = std::min(until, *deadline);
    m_returned.wait_until(lock, until);
}

ps_decoder_s* SpeechRecognizer::carryOnLoading(std::unique_lock<std::mutex>& lock, bool lowPriority)
{
    const std::shared_ptr<Load> load = m_load;
    load->running = true;
    load->lowPriority = lowPriority;
    load->runner = ::gettid();
    m_returned.notify_all(); // a starved thread that handed the load over is free to go
    while (!load->steps->finished()) {
        if (load->lowPriority && m_waitingForLoad > 0) {
            // Someone waits: the rest of the load is theirs, unless they are gone by the time they
            // could take it.
            load->running = false;
            m_returned.notify_all();
            m_returned.wait(lock, [&] { return load->running || m_waitingForLoad == 0; });
            if (load->running) return nullptr;
            load->running = true;
            load->runner = ::gettid();
        }
        lock.unlock();
        const bool stepped = load->steps->step();
        lock.lock();
        if (!stepped) {
            m_error = load->steps->error();
            ++m_loadsFailed;
            m_load.reset();
            m_returned.notify_all();
            return nullptr;
        }
    }
    return loaded();
}

ps_decoder_s* SpeechRecognizer::loaded()
{
    ps_decoder_t* decoder = m_load->steps->take();
    m_all.push_back(decoder);
    if (m_initialMeans.empty()) {
        feat_t* feat = ps_get_feat(decoder);
        m_initialMeans.resize(std::size_t(feat_cepsize(feat)));
        cmn_live_get(feat->cmn_struct, m_initialMeans.data());
    }
    if (m_all.size() == 1) {
        // Says when a dictation's words no longer wait for the model (after a restart, say),
        // whether the warm-up or a dictation that came first began the load.
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - m_load->began);
        std::fprintf(stderr, "tarrow_standin: the speech model is loaded (%lld ms)\n",
                     static_cast<long long>(took.count()));
    }
    m_load.reset();
    m_returned.notify_all();
    return decoder;
}

void SpeechRecognizer::warmUp()
{
    // This thread only, and only while nobody waits for the decoder it loads.
    ::setpriority(PRIO_PROCESS, ::gettid(), 19);
    std::unique_lock lock(m_mutex);
    if (m_load || !m_all.empty()) return;
    m_load = newLoad();
    ++m_loadsBegun;
    const int failedBefore = m_loadsFailed;
    if (ps_decoder_t* decoder = carryOnLoading(lock, true)) {
        m_free.push_back(decoder);
        m_returned.notify_all();
    } else if (m_loadsFailed != failedBefore) {
        std::fprintf(stderr, "tarrow_standin: %s\n", m_error.c_str());
    }
}

bool SpeechRecognizer::loading() const
{
    std::lock_guard lock(m_mutex);
    return m_load != nullptr;
}

int SpeechRecognizer::loadsBegun() const
{
    std::lock_guard lock(m_mutex);
    return m_loadsBegun;
}

void SpeechRecognizer::giveBack(ps_decoder_s* decoder)
{
    // Told under the lock, as by a hold: the last decoder back may let the destructor free the pool.
    std::lock_guard lock(m_mutex);
    m_free.push_back(decoder);
    m_returned.notify_all();
}

std::string SpeechRecognizer::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

} // namespace tarrow::standin
