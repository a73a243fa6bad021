// A small spectral analysis beside the decoder's own, to tell speech from steady sounds.
#include "SpectralChange.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace tarrow::standin {

namespace {
constexpr int kFft = 512;
// FFT bins 4..124 of 512 at 16 kHz: 125 Hz to 3.9 kHz in eight bands of 15 bins, wide enough that
// white noise's own frame-to-frame wobble stays small.
constexpr int kBands = 8;
constexpr int kFirstBin = 4;
constexpr int kLastBin = 124;
// Each shape is the mean of two frames, compared with the one three frames (30 ms) before it.
constexpr std::size_t kSmooth = 2;
constexpr std::size_t kLag = 3;
constexpr float kDepth = 40; // dB under a frame's loudest band that still count
// Narrow-band sources. A frame is loud when its power at 125 Hz to 3.9 kHz is that of a signal at
// -50 dBFS (the window's and the transform's gain: 512 x 400 x 0.397 / 2 times the mean square).
// Its highs are its power at 5 to 7.5 kHz: an 8 kHz source brought to 16 kHz keeps there only its
// resampler's leakage, about 50 dB under the lows (over 41 dB in nine frames of ten), while in
// wide-band speech a tenth of the frames or more (sibilants, breath) come within 33 dB, even from
// a dull voice. The line is drawn between, at 37 dB.
constexpr int kFirstHighBin = 160;
constexpr int kLastHighBin = 240;
constexpr double kLoudPower = 512.0 * 400 * 0.397 / 2 * (32768.0 * 32768.0 * 1e-5);
constexpr double kHighsUnder = 2e-4; // -37 dB
constexpr int kLoudFramesToDecide = 100;
constexpr int kLoudFramesWithHighsForWide = kLoudFramesToDecide / 10;
// Pitch periods looked for: 2.5 to 12.5 ms (400 down to 80 Hz), so that a period fits the window
// twice at least.
constexpr int kShortestPeriod = 40;
constexpr int kLongestPeriod = 200;

int bandOf(int bin)
{
    return std::min(kBands - 1, (bin - kFirstBin) * kBands / (kLastBin + 1 - kFirstBin));
}

void fft(std::vector<std::complex<float>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const float angle = float(-2 * M_PI / double(len));
        const std::complex<float> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<float> w(1);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<float> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

const std::vector<float>& hamming()
{
    static const std::vector<float> window = [] {
        std::vector<float> w(SpectralChange::kWindow);
        for (int i = 0; i < SpectralChange::kWindow; ++i)
            w[std::size_t(i)] = float(0.54 - 0.46 * std::cos(2 * M_PI * i / (SpectralChange::kWindow - 1)));
        return w;
    }();
    return window;
}
} // namespace

void SpectralChange::feed(const std::int16_t* samples, std::size_t count)
{
    m_pending.insert(m_pending.end(), samples, samples + count);
    std::size_t at = 0;
    for (; at + kWindow <= m_pending.size(); at += kHop)
        analyse(m_pending.data() + at);
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(at));
}

float SpectralChange::periodicity(const std::int16_t* window)
{
    double mean = 0;
    for (int i = 0; i < kWindow; ++i)
        mean += window[i];
    mean /= kWindow;
    m_centred.resize(kWindow);
    m_energy.resize(kWindow + 1); // m_energy[i]: the energy of the first i samples
    m_energy[0] = 0;
    for (int i = 0; i < kWindow; ++i) {
        const double x = window[i] - mean;
        m_centred[std::size_t(i)] = x;
        m_energy[std::size_t(i) + 1] = m_energy[std::size_t(i)] + x * x;
    }
    double best = 0;
    for (int lag = kShortestPeriod; lag <= kLongestPeriod; ++lag) {
        const int n = kWindow - lag;
        double product = 0;
        for (int i = 0; i < n; ++i)
            product += m_centred[std::size_t(i)] * m_centred[std::size_t(i + lag)];
        const double early = m_energy[std::size_t(n)];
        const double late = m_energy[kWindow] - m_energy[std::size_t(lag)];
        if (early > 0 && late > 0) best = std::max(best, product / std::sqrt(early * late));
    }
    return float(best);
}

void SpectralChange::analyse(const std::int16_t* window)
{
    m_periodicity.push_back(periodicity(window));
    std::vector<std::complex<float>> spectrum(kFft);
    const auto& w = hamming();
    for (int i = 0; i < kWindow; ++i)
        spectrum[std::size_t(i)] = float(window[i]) * w[std::size_t(i)];
    fft(spectrum);
    std::vector<float> shape(kBands, 0);
    double lows = 0;
    for (int bin = kFirstBin; bin <= kLastBin; ++bin) {
        const float power = std::norm(spectrum[std::size_t(bin)]);
        shape[std::size_t(bandOf(bin))] += power;
        lows += double(power);
    }
    if (lows > kLoudPower) {
        double highs = 0;
        for (int bin = kFirstHighBin; bin <= kLastHighBin; ++bin)
            highs += double(std::norm(spectrum[std::size_t(bin)]));
        ++m_loudFrames;
        if (highs > lows * kHighsUnder) ++m_loudFramesWithHighs;
        // Whichever is heard first decides, however much audio came at once.
        if (!m_bandHeard && m_loudFramesWithHighs >= kLoudFramesWithHighsForWide) m_bandHeard = false;
        if (!m_bandHeard && m_loudFrames >= kLoudFramesToDecide) m_bandHeard = true;
    }
    // Bands far under the loudest hold only the window's leakage from it, which wobbles with the
    // phase of a tone: they count as that far under, no further.
    float loudest = 0;
    for (float& band : shape) {
        band = 10 * std::log10(band + 1); // the 1 keeps digital silence finite
        loudest = std::max(loudest, band);
    }
    float mean = 0;
    for (float& band : shape) {
        band = std::max(band, loudest - kDepth);
        mean += band;
    }
    mean /= kBands;
    for (float& band : shape)
        band -= mean;

    m_recent.push_back(std::move(shape));
    if (m_recent.size() > kSmooth + kLag) m_recent.erase(m_recent.begin());
    float change = 0;
    if (m_recent.size() == kSmooth + kLag) {
        for (std::size_t b = 0; b < kBands; ++b) {
            float now = 0, before = 0;
            for (std::size_t k = 0; k < kSmooth; ++k) {
                now += m_recent[kLag + k][b];
                before += m_recent[k][b];
            }
            change += std::fabs(now - before) / kSmooth;
        }
        change /= kBands;
    }
    m_change.push_back(change);
    m_level.push_back(float(10 * std::log10(lows + 1)));
}

std::optional<bool> SpectralChange::narrowBand(bool now) const
{
    if (m_bandHeard) return m_bandHeard;
    if (!now) return std::nullopt;
    // A fifth of a second of loud sound at least, and as few highs as a narrow band's.
    return m_loudFrames >= kLoudFramesToDecide / 5 && m_loudFramesWithHighs * 10 < m_loudFrames;
}

double SpectralChange::voicedShare(int first, int last, double least) const
{
    first = std::max(first, 0);
    last = std::min(last, int(m_periodicity.size()) - 1);
    if (last < first) return 0;
    const auto voiced = std::count_if(m_periodicity.begin() + first, m_periodicity.begin() + last + 1,
                                      [least](float p) { return p >= least; });
    return double(voiced) / (last - first + 1);
}

double SpectralChange::typicalChange(int first, int last) const
{
    first = std::max(first, 0);
    last = std::min(last, int(m_change.size()) - 1);
    if (last < first) return 0;
    // The median: one jump (a tone that changes pitch, a click) does not make a steady sound move.
    std::vector<float> values(m_change.begin() + first, m_change.begin() + last + 1);
    auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace tarrow::standin

namespace tarrow::standin {

double SpectralChange::syllabicShare(int first, int last) const
{
    first = std::max(first, 0);
    last = std::min(last, int(m_level.size()) - 1);
    const int n = last - first + 1;
    if (n < 2) return 1;
    // The level's course in dB, its mean taken out and tapered at both ends, then its power at each
    // modulation rate from 1 to 25 Hz (frames are 100 a second).
    double mean = 0;
    for (int t = first; t <= last; ++t)
        mean += m_level[std::size_t(t)];
    mean /= n;
    std::vector<double> course(static_cast<std::size_t>(n));
    for (int t = 0; t < n; ++t)
        course[std::size_t(t)] =
            (m_level[std::size_t(first + t)] - mean) * (0.5 - 0.5 * std::cos(2 * M_PI * (t + 0.5) / n));
    double syllabic = 0, all = 0;
    for (double rate = 1; rate <= 25; rate += 0.5) {
        std::complex<double> sum = 0;
        for (int t = 0; t < n; ++t)
            sum += course[std::size_t(t)] * std::polar(1.0, -2 * M_PI * rate * t / 100.0);
        const double power = std::norm(sum);
        all += power;
        if (rate >= kFirstSyllabicRate && rate <= kLastSyllabicRate) syllabic += power;
    }
    return all > 0 ? syllabic / all : 1;
}

} // namespace tarrow::standin
