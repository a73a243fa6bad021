// Feeding the decoder and collecting its words with their times.
#include "Recognition.h"

#include <pocketsphinx.h>

#include <algorithm>

namespace tarrow::standin {

namespace {
// The voice detection is read between pieces of this size (100 ms): a pause shorter than that
// between two stretches of speech may go unnoticed, which only keeps them in one utterance.
constexpr std::size_t kPiece = Recognition::kSampleRate / 10;
} // namespace

Recognition::Recognition(SpeechRecognizer::Lease decoder) : m_decoder(std::move(decoder))
{
    if (!m_decoder) return;
    m_frameRate = m_decoder.frameRate();
    m_decoder.startStream();
    m_inUtterance = ps_start_utt(m_decoder.decoder()) == 0;
}

Recognition::~Recognition()
{
    // The decoder goes back with no utterance open.
    if (m_inUtterance) ps_end_utt(m_decoder.decoder());
}

void Recognition::feed(const std::int16_t* samples, std::size_t count)
{
    if (!m_inUtterance) return;
    ps_decoder_t* ps = m_decoder.decoder();
    // A least-significant bit of noise: quiet speech quantised to a few bits, or stretches of
    // digital zeros, otherwise give the front end's logarithms empty bands to trip over.
    m_dithered.assign(samples, samples + count);
    for (std::int16_t& s : m_dithered) {
        m_dither = m_dither * 1664525u + 1013904223u;
        const int noise = int(m_dither >> 30) - 1; // -1, 0, 0 or 1 in even measure
        s = std::int16_t(std::clamp(int(s) + (noise > 0 ? 1 : noise), -32768, 32767));
    }
    samples = m_dithered.data();
    m_change.feed(samples, count);
    for (std::size_t at = 0; at < count && m_inUtterance; at += kPiece) {
        ps_process_raw(ps, samples + at, std::min(kPiece, count - at), FALSE, FALSE);
        const bool inSpeech = ps_get_in_speech(ps);
        if (m_inSpeech && !inSpeech) {
            endUtterance();
            m_inUtterance = ps_start_utt(ps) == 0;
        }
        m_inSpeech = inSpeech;
    }
}

std::vector<RecognisedWord> Recognition::finish()
{
    if (m_inUtterance) endUtterance();
    return std::move(m_words);
}

void Recognition::endUtterance()
{
    ps_decoder_t* ps = m_decoder.decoder();
    ps_end_utt(ps);
    m_inUtterance = false;
    // Segment frames count from the start of the stream, silences the detector dropped included.
    for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        int first = 0, last = 0;
        ps_seg_frames(seg, &first, &last);
        const char* word = ps_seg_word(seg);
        // Silences and noise entries carry no text; a "word" the spectrum did not move for was
        // some steady sound the decoder had to name.
        const bool text = word[0] != '<' && word[0] != '[' && word[0] != '+';
        if (text && m_change.typicalChange(first, last) < kMinSpeechChange) continue;
        m_words.push_back({word, first / m_frameRate, (last + 1) / m_frameRate});
    }
}

} // namespace tarrow::standin
