#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarrow::test {

// What a microphone hears while the hotkey is held and nobody speaks: three seconds at 16 kHz, at
// the level it reaches the application, before its 20 dB gain and limiter. Made from a fixed seed,
// so every run hears the same sounds.
class HeldSounds
{
public:
    static constexpr int kRate = 16000;

    static std::vector<std::pair<std::string, std::vector<std::int16_t>>> all()
    {
        return {{"an arpeggio", arpeggio()},
                {"breathing", breathing()},
                {"quick breathing", quickBreathing()},
                {"a fan", fan()},
                {"key clicks", keyClicks()}};
    }

    // A synthesiser's arpeggio from a loudspeaker: twelve plucked notes a second over two octaves,
    // peaks near -26 dBFS.
    static std::vector<std::int16_t> arpeggio()
    {
        const double notes[] = {220.0, 277.18, 329.63, 440.0, 554.37, 659.26,
                                880.0, 659.26, 554.37, 440.0, 329.63, 277.18};
        std::vector<double> x(samples(3));
        const std::size_t step = samples(1.0 / 12);
        for (std::size_t n = 0; n * step < x.size(); ++n) {
            const double f = notes[n % std::size(notes)];
            for (std::size_t i = 0; n * step + i < x.size() && i < step * 3; ++i) {
                const double t = double(i) / kRate;
                double v = 0;
                for (int h = 1; h <= 10; ++h)
                    v += std::sin(2 * M_PI * f * h * t) / h;
                x[n * step + i] += v * std::min(1.0, t / 0.005) * std::exp(-t / 0.03);
            }
        }
        return pcm(x, -26);
    }

    // Breaths into the microphone, in and out, each swelling and fading over 1.5 s (twenty a
    // minute): noise, brighter breathing in than out.
    static std::vector<std::int16_t> breathing() { return breaths(1.5); }

    // Quicker breaths, 0.8 s each (out of breath): their rhythm is that of words read one by one.
    static std::vector<std::int16_t> quickBreathing() { return breaths(0.8); }

    // A desk fan: broad hiss and rumble with its blades' hum (120 Hz and harmonics), wavering a
    // little twice a second.
    static std::vector<std::int16_t> fan()
    {
        Noise noise(9);
        std::vector<double> x(samples(3));
        double b0 = 0, b1 = 0, b2 = 0, brown = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double t = double(i) / kRate;
            const double w = noise.next();
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            brown = 0.995 * brown + w * 0.1;
            double hum = 0;
            for (int h = 1; h <= 4; ++h)
                hum += std::sin(2 * M_PI * 120 * h * t) / (h * h);
            x[i] = (0.2 * (b0 + b1 + b2 + w * 0.1848) + brown + 0.3 * hum) *
                   (1 + 0.15 * std::sin(2 * M_PI * 2 * t));
        }
        return withRms(x, 0.01);
    }

    // Typing: short clicks that ring at a few kilohertz, at uneven times, seven or so a second, over
    // a quiet room.
    static std::vector<std::int16_t> keyClicks()
    {
        Noise noise(13);
        std::vector<double> x(samples(3));
        for (auto& v : x)
            v = noise.next() * 0.0005;
        std::size_t at = samples(0.1);
        for (int k = 0; at < x.size(); ++k) {
            const double ring = 2000 + 1500 * std::fabs(noise.next());
            for (std::size_t i = 0; at + i < x.size() && i < samples(0.03); ++i) {
                const double t = double(i) / kRate;
                x[at + i] += (0.6 * noise.next() + std::sin(2 * M_PI * ring * t)) * std::exp(-t / 0.004);
            }
            at += samples(0.09 + 0.1 * std::fabs(noise.next()));
        }
        return pcm(x, -26);
    }

private:
    static std::vector<std::int16_t> breaths(double seconds)
    {
        Noise noise(3);
        std::vector<double> x(samples(3));
        double low = 0, lower = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double t = double(i) / kRate;
            const double envelope = std::pow(std::sin(M_PI * std::fmod(t, seconds) / seconds), 2);
            const double w = noise.next();
            low = 0.7 * low + 0.3 * w;
            lower = 0.9 * lower + 0.1 * w;
            const bool in = std::fmod(t, 2 * seconds) < seconds;
            x[i] = envelope * (in ? w - low : low - 0.5 * lower);
        }
        return pcm(x, -30);
    }

    struct Noise
    {
        std::uint32_t seed;
        explicit Noise(std::uint32_t s) : seed(s) {}
        double next() // -1 .. 1
        {
            seed = seed * 1664525u + 1013904223u;
            return double(std::int32_t(seed)) / 2147483648.0;
        }
    };

    static std::size_t samples(double seconds) { return std::size_t(seconds * kRate); }

    static std::vector<std::int16_t> scaled(const std::vector<double>& x, double scale)
    {
        std::vector<std::int16_t> out;
        out.reserve(x.size());
        for (double v : x)
            out.push_back(std::int16_t(std::clamp(std::lround(v * scale), -32768L, 32767L)));
        return out;
    }

    // Peaks at `peakDb` dBFS.
    static std::vector<std::int16_t> pcm(const std::vector<double>& x, double peakDb)
    {
        double peak = 1e-9;
        for (double v : x)
            peak = std::max(peak, std::fabs(v));
        return scaled(x, 32767 * std::pow(10, peakDb / 20) / peak);
    }

    // The loudest 100 ms at `rms` (full scale 1).
    static std::vector<std::int16_t> withRms(const std::vector<double>& x, double rms)
    {
        const std::size_t window = samples(0.1);
        double loudest = 1e-12;
        for (std::size_t at = 0; at + window <= x.size(); at += window / 2) {
            double sum = 0;
            for (std::size_t i = at; i < at + window; ++i)
                sum += x[i] * x[i];
            loudest = std::max(loudest, sum / double(window));
        }
        return scaled(x, 32767 * rms / std::sqrt(loudest));
    }
};

} // namespace tarrow::test
