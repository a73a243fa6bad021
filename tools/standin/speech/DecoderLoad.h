#pragma once

#include <string>
#include <vector>

struct ps_decoder_s;
struct ngram_model_s;

namespace tarrow::standin {

// One PocketSphinx decoder loaded in steps: the acoustic model, the dictionary, the language
// model's file and its search. Steps may run on different threads, one at a time, so a load can
// pass from a starved thread to one that waits for it. Together they make the decoder one
// ps_init given "-dict" and "-lm" makes.
class DecoderLoad
{
public:
    // options: the decoder's, "-hmm" and its folder first, without "-dict" and "-lm".
    DecoderLoad(std::string modelDir, std::vector<std::string> options, std::string dict, std::string lm);
    // Frees what a load that did not finish made.
    ~DecoderLoad();
    DecoderLoad(const DecoderLoad&) = delete;
    DecoderLoad& operator=(const DecoderLoad&) = delete;

    bool finished() const { return m_step == kSteps; }
    // Runs the next step; false when it failed (error() says why).
    bool step();
    // The finished decoder, now the caller's.
    ps_decoder_s* take();
    const std::string& error() const { return m_error; }

private:
    static constexpr int kSteps = 4;
    bool run();

    const std::string m_modelDir;
    const std::vector<std::string> m_options;
    const std::string m_dict;
    const std::string m_lm;
    ps_decoder_s* m_decoder = nullptr;
    ngram_model_s* m_model = nullptr;
    int m_step = 0;
    std::string m_error;
};

} // namespace tarrow::standin
