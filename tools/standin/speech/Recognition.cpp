// Feeding the decoder and collecting its words with their times.
#include "Recognition.h"

#include <pocketsphinx.h>

#include <algorithm>

namespace tarrow::standin {

namespace {
// The voice detection is read between pieces of this size (100 ms): a pause shorter than that
// between two stretches of speech may go unnoticed, which only keeps them in one utterance.
constexpr std::size_t kPiece = Recognition::kSampleRate / 10;
// WebRTC's noise suppression, "high": in white noise 20 dB under the test voice it keeps 34 of 41
// words against 16 without it, and at 10 dB it saves a tenth to a fifth of the words of held-out
// voices (bench/SpeechAccuracyBench.cpp); but on clean speech it cost one voice three words in a
// hundred, so it only serves recordings that open over noise.
constexpr int kNoiseSuppressionLevel = 2;
// The opening heard before that is decided (300 ms of 10 ms blocks): its quieter half is the
// background, and past -60 dBFS it is noise (digital silence and a quiet room stay under it).
constexpr std::size_t kBlock = Recognition::kSampleRate / 100;
constexpr std::size_t kOpeningBlocks = 30;
constexpr double kNoisyMeanSquare = 32768.0 * 32768.0 * 1e-6; // -60 dBFS
// Whether the source is narrow-band is known once its speech is heard; the audio waits for that,
// up to 3 s (decoded at five to seven times real time once it is known).
constexpr std::size_t kMostHeld = std::size_t(Recognition::kSampleRate) * 3;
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
    m_held.insert(m_held.end(), samples, samples + count);
    if (m_noise == Noise::undecided) {
        // The opening only, however much audio came at once.
        for (; m_measured + kBlock <= m_held.size() && m_openingLevels.size() < kOpeningBlocks;
             m_measured += kBlock) {
            double sum = 0;
            for (std::size_t i = m_measured; i < m_measured + kBlock; ++i)
                sum += double(m_held[i]) * m_held[i];
            m_openingLevels.push_back(sum / double(kBlock));
        }
        if (m_openingLevels.size() < kOpeningBlocks) return;
        decideNoise();
    }
    if (m_band == Band::undecided) {
        const std::optional<bool> narrow = m_change.narrowBand(m_held.size() >= kMostHeld);
        if (!narrow) return;
        m_band = *narrow ? Band::narrow : Band::wide;
    }
    passOn();
}

void Recognition::decideNoise()
{
    auto middle = m_openingLevels.begin() + std::ptrdiff_t(m_openingLevels.size() / 2);
    std::nth_element(m_openingLevels.begin(), middle, m_openingLevels.end());
    if (!m_openingLevels.empty() && *middle > kNoisyMeanSquare) {
        AudioProcessingConfig config;
        config.sampleRate = kSampleRate;
        config.gainControllerEnabled = false;
        config.noiseSuppressionEnabled = true;
        config.noiseSuppressionLevel = kNoiseSuppressionLevel;
        m_suppressor = TarrowAudioProcessor::create(config); // without it the decoder hears the input
    }
    m_openingLevels = {};
    m_noise = m_suppressor ? Noise::suppressed : Noise::clean;
}

void Recognition::passOn()
{
    if (m_suppressor) return suppressWholeBlocks();
    decode(m_held.data(), m_held.size());
    m_held.clear();
}

void Recognition::suppressWholeBlocks()
{
    const std::size_t whole = m_held.size() / kBlock * kBlock;
    m_suppressed.resize(whole);
    for (std::size_t at = 0; at < whole; at += kBlock)
        m_suppressor->processInt16(m_held.data() + at, m_suppressed.data() + at);
    m_held.erase(m_held.begin(), m_held.begin() + std::ptrdiff_t(whole));
    decode(m_suppressed.data(), whole);
}

void Recognition::decode(const std::int16_t* samples, std::size_t count)
{
    if (m_band == Band::narrow) {
        // The model knows wide-band speech only, and an 8 kHz source's empty upper band costs it
        // most words. Every other sample is kept and the ones between are zeroed: the 8 kHz
        // signal's own samples spaced out, whose upper band mirrors the lower one, so the top
        // filters' energies move with the speech (fricatives loudest) at no risk of clipping.
        m_folded.resize(count);
        for (std::size_t i = 0; i < count; ++i, ++m_decodedSamples)
            m_folded[i] = (m_decodedSamples & 1) ? std::int16_t(0) : samples[i];
        samples = m_folded.data();
    } else {
        m_decodedSamples += count;
    }
    // Pieces start at whole pieces from the start of the recording, whatever sizes the audio came
    // in (a stream's messages, the Opus decoder's frames): where an utterance ends, and so its
    // words, depends on the audio alone.
    m_piece.insert(m_piece.end(), samples, samples + count);
    std::size_t at = 0;
    for (; at + kPiece <= m_piece.size() && m_inUtterance; at += kPiece)
        decodePiece(m_piece.data() + at, kPiece);
    m_piece.erase(m_piece.begin(), m_piece.begin() + std::ptrdiff_t(at));
}

void Recognition::decodePiece(const std::int16_t* samples, std::size_t count)
{
    ps_decoder_t* ps = m_decoder.decoder();
    ps_process_raw(ps, samples, count, FALSE, FALSE);
    const bool inSpeech = ps_get_in_speech(ps);
    if (m_inSpeech && !inSpeech) {
        endUtterance();
        m_inUtterance = ps_start_utt(ps) == 0;
    }
    m_inSpeech = inSpeech;
}

std::vector<RecognisedWord> Recognition::finish()
{
    if (m_noise == Noise::undecided && m_inUtterance) decideNoise();
    if (m_band == Band::undecided) m_band = *m_change.narrowBand(true) ? Band::narrow : Band::wide;
    if (m_inUtterance) passOn();
    if (m_suppressor && !m_held.empty() && m_inUtterance) {
        // The last part-block, padded with silence; only its own length is decoded.
        const std::size_t left = m_held.size();
        m_held.resize(kBlock, 0);
        m_suppressed.resize(kBlock);
        m_suppressor->processInt16(m_held.data(), m_suppressed.data());
        m_held.clear();
        decode(m_suppressed.data(), left);
    }
    if (m_inUtterance && !m_piece.empty()) decodePiece(m_piece.data(), m_piece.size());
    m_piece.clear();
    if (m_inUtterance) endUtterance();
    return std::move(m_words);
}

void Recognition::endUtterance()
{
    ps_decoder_t* ps = m_decoder.decoder();
    ps_end_utt(ps);
    m_inUtterance = false;
    // Segment frames count from the start of the stream, silences the detector dropped included.
    int firstText = -1, lastText = -1;
    for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        int first = 0, last = 0;
        ps_seg_frames(seg, &first, &last);
        const char* word = ps_seg_word(seg);
        if (word[0] == '<' || word[0] == '[' || word[0] == '+') continue;
        if (firstText < 0) firstText = first;
        lastText = last;
    }
    // Words whose level did not rise and fall as syllables do were some sound the decoder had to
    // name (a run of notes, breathing), unless they were voiced as a voice is: words read slowly,
    // one by one, rise and fall slower than syllables. Unvoiced ones were breath or noise.
    bool speech = true;
    const bool voiceLike = firstText >= 0 && voicedAsAVoice(firstText, lastText);
    if (firstText >= 0) {
        const double share = m_change.syllabicShare(firstText, lastText);
        speech = m_change.voicedShare(firstText, lastText, kVoicedPeriodicity) >= kMinUtteranceVoicing &&
                 (share >= kMinSyllabicShare || (share >= kMinVoicedSyllabicShare && voiceLike));
    }
    for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        int first = 0, last = 0;
        ps_seg_frames(seg, &first, &last);
        const char* word = ps_seg_word(seg);
        // Silences and noise entries carry no text; a "word" the spectrum did not move for was
        // some steady sound the decoder had to name, unless a voice said it slowly (the word and
        // its utterance voiced as a voice is: a run of notes' last one measured like a voice).
        const bool text = word[0] != '<' && word[0] != '[' && word[0] != '+';
        if (text) {
            const double change = m_change.typicalChange(first, last);
            if (!speech || change < kMinSlowSpeechChange ||
                (change < kMinSpeechChange && !(voiceLike && voicedAsAVoice(first, last))))
                continue;
        }
        m_words.push_back({word, first / m_frameRate, (last + 1) / m_frameRate});
    }
}

bool Recognition::voicedAsAVoice(int first, int last) const
{
    return m_change.voicedShare(first, last, kVoicedPeriodicity) >= kMinVoicedShare &&
           m_change.voicedShare(first, last, kPurePeriodicity) < kMaxPureShare;
}

} // namespace tarrow::standin
