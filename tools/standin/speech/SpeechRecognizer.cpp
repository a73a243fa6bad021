// The decoder pool of the offline recogniser.
#include "SpeechRecognizer.h"

#include "WakeWords.h"

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/feat.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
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

// The library's log is one stream for the whole process. A decoder given "-logfn" opens that file
// and closes the stream every other decoder is writing to at that moment, which crashed decoders
// loaded at once. So the log is switched off once, before the first decoder, and never reopened.
void silenceTheLibrarysLog()
{
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

bool exists(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0;
}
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
    m_returned.wait(lock, [this] { return m_loading == 0 && m_holds == 0 && m_free.size() == m_all.size(); });
    for (ps_decoder_t* decoder : m_all)
        ps_free(decoder);
}

std::string SpeechRecognizer::defaultModelDir()
{
    return TARROW_SPEECH_MODEL_DIR;
}

ps_decoder_s* SpeechRecognizer::load()
{
    const std::string hmm = m_modelDir + "/en-us/en-us";
    const std::string lm = m_modelDir + "/en-us/en-us.lm.bin";
    const std::string dict = m_modelDir + "/en-us/cmudict-en-us.dict";
    for (const std::string& path : {hmm, lm, dict}) {
        if (!exists(path)) {
            std::lock_guard lock(m_mutex);
            m_error = "the speech model is missing: " + path;
            return nullptr;
        }
    }
    silenceTheLibrarysLog();
    std::vector<const char*> args = {"-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict", dict.c_str()};
    // An option named twice is an error to the decoder: a setting replaces the tuned value.
    const auto set = [&args](const char* name, const char* value) {
        for (std::size_t i = 0; i + 1 < args.size(); i += 2)
            if (std::string_view(args[i]) == name) {
                args[i + 1] = value;
                return;
            }
        args.push_back(name);
        args.push_back(value);
    };
    for (std::size_t i = 0; i + 1 < std::size(kTuning); i += 2)
        set(kTuning[i], kTuning[i + 1]);
    for (std::size_t i = 0; i + 1 < m_settings.size(); i += 2)
        set(m_settings[i].c_str(), m_settings[i + 1].c_str());
    cmd_ln_t* config =
        cmd_ln_parse_r(nullptr, ps_args(), int(args.size()), const_cast<char**>(args.data()), FALSE);
    ps_decoder_t* decoder = config ? ps_init(config) : nullptr;
    if (config) cmd_ln_free_r(config); // the decoder keeps its own reference
    if (decoder && !addWakeWords(decoder)) {
        ps_free(decoder);
        decoder = nullptr;
    }
    if (!decoder) {
        std::lock_guard lock(m_mutex);
        m_error = "the speech model in " + m_modelDir + " cannot be loaded";
    }
    return decoder;
}

SpeechRecognizer::Lease SpeechRecognizer::lease(const std::atomic<bool>* cancelled,
                                                std::optional<std::chrono::steady_clock::time_point> deadline)
{
    std::unique_lock lock(m_mutex);
    bool waitedForAReturn = false;
    for (;;) {
        if (cancelled && *cancelled) return {};
        if (deadline && std::chrono::steady_clock::now() >= *deadline) return {};
        if (!m_free.empty()) {
            ps_decoder_t* decoder = m_free.back();
            m_free.pop_back();
            return Lease(this, decoder);
        }
        if (int(m_all.size()) + m_loading < m_maxDecoders) {
            // One that comes back soon (from a stream that just ended) is cheaper than another
            // (about 100 MB and seconds to load).
            if (!m_all.empty() && !waitedForAReturn) {
                waitedForAReturn = true;
                m_returned.wait_for(lock, kReturnGrace);
                continue;
            }
            ++m_loading;
            lock.unlock();
            ps_decoder_t* decoder = load();
            lock.lock();
            --m_loading;
            if (!decoder) {
                m_returned.notify_all();
                return {};
            }
            m_all.push_back(decoder);
            if (m_initialMeans.empty()) {
                feat_t* feat = ps_get_feat(decoder);
                m_initialMeans.resize(std::size_t(feat_cepsize(feat)));
                cmn_live_get(feat->cmn_struct, m_initialMeans.data());
            }
            return Lease(this, decoder);
        }
        m_returned.wait_for(lock, std::chrono::milliseconds(100));
    }
}

void SpeechRecognizer::warmUp()
{
    // This thread only: the decoder it loads serves at the priority of whoever leases it.
    ::setpriority(PRIO_PROCESS, ::gettid(), 19);
    const auto began = std::chrono::steady_clock::now();
    Lease first = lease();
    if (!first) {
        std::fprintf(stderr, "tarrow_standin: %s\n", error().c_str());
        return;
    }
    // Says when a dictation's words no longer wait for the model (after a restart, say).
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    std::fprintf(stderr, "tarrow_standin: the speech model is loaded (%lld ms)\n",
                 static_cast<long long>(took.count()));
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
