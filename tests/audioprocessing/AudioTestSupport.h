#pragma once

#include "audio/processing/AudioBuffer.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace tarrow::test {

inline constexpr double kPi = 3.14159265358979323846;

// Interleaved float tone, the same on every channel.
inline AudioBuffer tone(int rate, int channels, double hz, double seconds, double amplitude,
                        double phase0 = 0)
{
    AudioBuffer b{{rate, channels}, {}};
    const auto frames = std::size_t(std::llround(seconds * rate));
    b.samples.reserve(frames * std::size_t(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = float(amplitude * std::sin(phase0 + 2 * kPi * hz * double(i) / rate));
        for (int c = 0; c < channels; ++c)
            b.samples.push_back(v);
    }
    return b;
}

// Splits a buffer into chunks of frames (the last may be shorter), as a capture poll would.
inline std::vector<AudioBuffer> chunks(const AudioBuffer& whole, std::size_t frames)
{
    std::vector<AudioBuffer> out;
    const auto ch = std::size_t(whole.format.channels);
    for (std::size_t at = 0; at < whole.frames(); at += frames) {
        const std::size_t n = std::min(frames, whole.frames() - at);
        out.push_back({whole.format,
                       {whole.samples.begin() + std::ptrdiff_t(at * ch),
                        whole.samples.begin() + std::ptrdiff_t((at + n) * ch)}});
    }
    return out;
}

// Frequency from upward zero crossings, interpolated between samples.
template <typename T>
double estimatePitch(const std::vector<T>& s, int rate, std::size_t from, std::size_t to)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to && i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

// RMS in dBFS of 16-bit samples [from, to).
inline double rmsDb(const std::vector<int16_t>& s, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += (s[i] / 32768.0) * (s[i] / 32768.0);
    return 10 * std::log10(std::max(sum / double(to - from), 1e-20));
}

} // namespace tarrow::test
