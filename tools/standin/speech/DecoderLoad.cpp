// A decoder of the offline recogniser, loaded step by step.
#include "DecoderLoad.h"
#include "WakeWords.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/ngram_model.h>

#include <mutex>
#include <sys/stat.h>
#include <utility>

namespace tarrow::standin {

namespace {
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

DecoderLoad::DecoderLoad(std::string modelDir, std::vector<std::string> options, std::string dict,
                         std::string lm)
    : m_modelDir(std::move(modelDir)), m_options(std::move(options)), m_dict(std::move(dict)),
      m_lm(std::move(lm))
{
}

DecoderLoad::~DecoderLoad()
{
    if (m_model) ngram_model_free(m_model);
    if (m_decoder) ps_free(m_decoder);
}

bool DecoderLoad::step()
{
    if (finished()) return true;
    if (!run()) {
        if (m_error.empty()) m_error = "the speech model in " + m_modelDir + " cannot be loaded";
        return false;
    }
    ++m_step;
    return true;
}

bool DecoderLoad::run()
{
    switch (m_step) {
    case 0: {
        for (const std::string& path : {m_options.at(1), m_lm, m_dict}) {
            if (!exists(path)) {
                m_error = "the speech model is missing: " + path;
                return false;
            }
        }
        silenceTheLibrarysLog();
        std::vector<const char*> args;
        for (const std::string& option : m_options)
            args.push_back(option.c_str());
        cmd_ln_t* config =
            cmd_ln_parse_r(nullptr, ps_args(), int(args.size()), const_cast<char**>(args.data()), FALSE);
        m_decoder = config ? ps_init(config) : nullptr;
        if (config) cmd_ln_free_r(config); // the decoder keeps its own reference
        return m_decoder != nullptr;
    }
    case 1:
        return ps_load_dict(m_decoder, m_dict.c_str(), nullptr, nullptr) >= 0;
    case 2:
        m_model =
            ngram_model_read(ps_get_config(m_decoder), m_lm.c_str(), NGRAM_AUTO, ps_get_logmath(m_decoder));
        return m_model != nullptr;
    default: {
        // The search keeps a reference to the model of its own.
        const bool searching =
            ps_set_lm(m_decoder, "lm", m_model) >= 0 && ps_set_search(m_decoder, "lm") >= 0;
        ngram_model_free(std::exchange(m_model, nullptr));
        // The wake phrase's name goes into the search's own model, so it comes last.
        return searching && addWakeWords(m_decoder);
    }
    }
}

ps_decoder_s* DecoderLoad::take()
{
    return finished() ? std::exchange(m_decoder, nullptr) : nullptr;
}

} // namespace tarrow::standin
