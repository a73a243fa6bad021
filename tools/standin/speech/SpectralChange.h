#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarrow::standin {

// How fast the shape of the spectrum changes, frame by frame (10 ms frames of 25 ms, as the
// decoder's): speech moves its formants all the time, while hiss, fans, hum, tones, chords and
// held notes keep theirs. The decoder maps any of them onto some word; a word over which the
// spectrum hardly changed was no speech. Only 125 Hz to 3.9 kHz is looked at, so a narrow-band
// (8 kHz) source measures as a wide-band one, and the level does not count (each frame's shape is
// taken relative to its own mean). Used from one thread at a time.
class SpectralChange
{
public:
    static constexpr int kHop = 160;    // samples per frame at 16 kHz
    static constexpr int kWindow = 400; // samples each frame looks at

    void feed(const std::int16_t* samples, std::size_t count);
    // The median change (dB per band) over frames [first, last] (clamped to those analysed so
    // far); 0 when none is.
    double typicalChange(int first, int last) const;
    int frames() const { return int(m_change.size()); }
    // Syllables come two to eight a second: the share of the level's modulation (1 to 25 Hz) that
    // is at those rates over frames [first, last]. Speech rises and falls with its syllables;
    // breathing swells slower, a fast arpeggio's notes come faster and steady sounds hardly move.
    double syllabicShare(int first, int last) const;
    // The share of frames [first, last] whose waveform repeats at a voice's pitch (80 to 400 Hz) with
    // a normalised autocorrelation of at least `least`. Vowels are voiced; breath, hiss and clicks
    // are not, and an instrument's notes repeat more purely than a voice does.
    double voicedShare(int first, int last, double least) const;
    static constexpr double kFirstSyllabicRate = 2;
    static constexpr double kLastSyllabicRate = 8;
    // Whether the source was narrow-band (8 kHz, a headset's): its loud frames keep next to nothing
    // above 5 kHz. Unknown until a second of loud sound was heard, or sooner a wide band's
    // sibilants; `now` decides on what there is (wide-band when too little).
    std::optional<bool> narrowBand(bool now = false) const;

private:
    void analyse(const std::int16_t* window);
    float periodicity(const std::int16_t* window);

    std::vector<std::int16_t> m_pending;      // samples not yet a whole frame's window
    std::vector<float> m_change;              // per frame, 0 for the first few
    std::vector<float> m_level;               // per frame, dB at 125 Hz to 3.9 kHz
    std::vector<float> m_periodicity;         // per frame, the best normalised autocorrelation
    std::vector<double> m_centred, m_energy;  // scratch of periodicity()
    std::vector<std::vector<float>> m_recent; // the last few frames' shapes
    int m_loudFrames = 0;
    int m_loudFramesWithHighs = 0;
    std::optional<bool> m_bandHeard; // narrow-band, once the loud frames told
};

} // namespace tarrow::standin
