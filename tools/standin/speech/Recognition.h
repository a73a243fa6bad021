#pragma once

#include "SpectralChange.h"
#include "SpeechRecognizer.h"
#include "TranscriptText.h"
#include "audio/processing/TarrowAudioProcessor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarrow::standin {

// One recording's recognition on a leased decoder: 16 kHz mono samples go in as they come. The
// decoder's voice detection cuts the speech into utterances, and each is ended as soon as it
// falls silent, so the end of the recording only has the last one left to finish. Word times count
// from the first sample fed. A word over which the spectrum barely moved (hiss, hum, a tone, a
// chord, a held note: see SpectralChange) is dropped, so steady sounds give no words, and so are
// the words of an utterance that was hardly voiced (breath) or whose level did not come and go at
// syllable rates unless its words were voiced as a voice is (digits read one by one). A recording
// that opens over steady noise is decoded through a noise suppressor (the model knows clean speech
// only; on clean speech the suppressor costs words, so it is left out there); the spectral change is
// measured on what came in. Used from one thread at a time.
class Recognition
{
public:
    static constexpr int kSampleRate = 16000;
    // The least typical spectral change (dB per band) of a word that was spoken. Speech measures
    // 2.3 to 4.5, about 1.9 at 10 dB signal-to-noise, also from an 8 kHz source; white, pink and
    // brown noise at any level 1.3 to 1.4, tones, chords and plucked notes below 1.
    static constexpr double kMinSpeechChange = 1.7;
    // The least share of an utterance's level modulation at syllable rates (SpectralChange). Speech
    // keeps most of it there (0.65 to 0.8, a held-out diphone voice's even delivery down to 0.44;
    // at 0.3 that voice lost a tenth of its words), an arpeggio of a dozen notes a second and more
    // 0 to 0.15.
    static constexpr double kMinSyllabicShare = 0.15;
    // Words read one by one with pauses (digits, a code) come at a word a second or slower, under
    // syllable rates (0.05 to 0.2), and a slowly spoken word's spectrum moves less (1.3 to 1.7).
    // Such words count when they and their utterance were voiced as a voice is: a vowel's frames
    // repeat at a pitch (autocorrelation 0.5 and over: a third of the frames or more, breath and
    // hiss none), but not as purely as an instrument's notes (0.7 and over: slow digits at most
    // 0.77 of their frames, a run of notes 0.89 and more over its utterance, though its last note
    // alone may measure as a voice). A fast arpeggio's share stays near 0 (under 0.01).
    static constexpr double kVoicedPeriodicity = 0.5;
    static constexpr double kPurePeriodicity = 0.7;
    static constexpr double kMinVoicedShare = 0.3;
    static constexpr double kMaxPureShare = 0.85;
    static constexpr double kMinSlowSpeechChange = 1.2;
    static constexpr double kMinVoicedSyllabicShare = 0.03;
    // An utterance as good as unvoiced over its words (breath, hiss, clicks: none of their frames)
    // was no speech, whatever its rhythm; speech has a vowel in every word (0.45 and more).
    static constexpr double kMinUtteranceVoicing = 0.1;

    explicit Recognition(SpeechRecognizer::Lease decoder);
    ~Recognition();
    Recognition(const Recognition&) = delete;
    Recognition& operator=(const Recognition&) = delete;

    void feed(const std::int16_t* samples, std::size_t count);
    // Ends the recognition; the words of the whole recording in order. Feeding after it does nothing.
    std::vector<RecognisedWord> finish();

private:
    void decode(const std::int16_t* samples, std::size_t count);
    void decodePiece(const std::int16_t* samples, std::size_t count);
    void decideNoise();
    void passOn();
    void suppressWholeBlocks();
    void endUtterance();
    bool voicedAsAVoice(int first, int last) const;

    SpeechRecognizer::Lease m_decoder;
    SpectralChange m_change;
    double m_frameRate = 100;
    bool m_inUtterance = false;
    bool m_inSpeech = false;
    std::uint32_t m_dither = 1; // the same for every recording: the same audio gives the same words
    std::vector<std::int16_t> m_dithered;
    // Until the opening has been heard it is held back and its 10 ms blocks' levels noted; the
    // suppressor exists only for a noisy recording.
    enum class Noise { undecided, suppressed, clean } m_noise = Noise::undecided;
    std::unique_ptr<TarrowAudioProcessor> m_suppressor;
    enum class Band { undecided, wide, narrow } m_band = Band::undecided;
    std::vector<std::int16_t> m_held;    // until both are decided, then (suppressed) less than a block
    std::size_t m_measured = 0;          // samples of the opening measured
    std::vector<double> m_openingLevels; // mean square per block
    std::vector<std::int16_t> m_suppressed;
    std::vector<std::int16_t> m_folded;
    std::vector<std::int16_t> m_piece; // less than a piece, waiting for the rest of it
    std::uint64_t m_decodedSamples = 0;
    std::vector<RecognisedWord> m_words;
};

} // namespace tarrow::standin
