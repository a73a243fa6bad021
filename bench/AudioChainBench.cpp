// Throughput of the recording chain: captured float audio → 24 kHz mono 16-bit → voice processing →
// Opus in Ogg, in minutes of audio per CPU second.
//
//   tarrow_audio_bench [benchmark flags]
//   tarrow_audio_bench --write-pcm=<file> [--seconds=N]   writes the chain's 24 kHz mono s16le input
//                                                          to the encoder, and prints its bitrate
#include "audio/processing/AudioConverter.h"
#include "audio/processing/AudioProcessor.h"
#include "audio/processing/OGGStreamWriter.h"
#include "platform/foundation/Logger.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace tarrow;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kPollFrames = 2400; // 50 ms at 48 kHz: one capture poll

// A voice-like test signal: a few harmonics with a slow syllable envelope and a little noise.
AudioBuffer voiceLike(int rate, int channels, double seconds)
{
    AudioBuffer b{{rate, channels}, {}};
    const auto frames = std::size_t(seconds * rate);
    b.samples.reserve(frames * std::size_t(channels));
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double f0 = 140 + 30 * std::sin(2 * kPi * 0.7 * t);
        double v = 0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2 * kPi * f0 * h * t) / h;
        const double envelope = 0.5 + 0.5 * std::sin(2 * kPi * 3.0 * t);
        noise = noise * 1664525u + 1013904223u;
        const double n = (double(noise >> 8) / double(1u << 24) - 0.5) * 0.01;
        const float s = float(0.05 * envelope * v + n);
        for (int c = 0; c < channels; ++c)
            b.samples.push_back(s);
    }
    return b;
}

std::vector<AudioBuffer> polls(const AudioBuffer& whole)
{
    std::vector<AudioBuffer> out;
    const auto ch = std::size_t(whole.format.channels);
    const std::size_t step = kPollFrames * std::size_t(whole.format.sampleRate) / 48000;
    for (std::size_t at = 0; at + step <= whole.frames(); at += step)
        out.push_back({whole.format,
                       {whole.samples.begin() + std::ptrdiff_t(at * ch),
                        whole.samples.begin() + std::ptrdiff_t((at + step) * ch)}});
    return out;
}

void reportRate(benchmark::State& state, double seconds)
{
    state.counters["audio_min_per_cpu_s"] =
        benchmark::Counter(seconds / 60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The whole chain as the recorder's encoding queue runs it, for one minute of captured audio.
void BM_Chain(benchmark::State& state)
{
    const double seconds = 60;
    const auto input = polls(voiceLike(int(state.range(0)), int(state.range(1)), seconds));
    for (auto _ : state) {
        AudioConverter converter(24000);
        AudioProcessor processor(TarrowAudioProcessor::create(AudioProcessingConfig{}));
        OGGStreamWriter writer(QStringLiteral("/dev/null"));
        for (const AudioBuffer& poll : input) {
            auto converted = converter.convert(poll);
            auto processed = processor.process(*converted);
            writer.write(processed->samples);
        }
    }
    reportRate(state, seconds);
}
BENCHMARK(BM_Chain)->Args({48000, 1})->Args({44100, 2})->Unit(benchmark::kMillisecond);

void BM_ConvertOnly(benchmark::State& state)
{
    const double seconds = 60;
    const auto input = polls(voiceLike(int(state.range(0)), int(state.range(1)), seconds));
    for (auto _ : state) {
        AudioConverter converter(24000);
        for (const AudioBuffer& poll : input)
            benchmark::DoNotOptimize(converter.convert(poll));
    }
    reportRate(state, seconds);
}
BENCHMARK(BM_ConvertOnly)->Args({48000, 1})->Args({44100, 2})->Unit(benchmark::kMillisecond);

// 24 kHz mono 16-bit input of the encoder for the chain's signal.
Pcm16Buffer encoderInput(double seconds)
{
    AudioConverter converter(24000);
    AudioProcessor processor(TarrowAudioProcessor::create(AudioProcessingConfig{}));
    Pcm16Buffer all{24000, {}};
    for (const AudioBuffer& poll : polls(voiceLike(48000, 1, seconds))) {
        auto processed = processor.process(*converter.convert(poll));
        all.samples.insert(all.samples.end(), processed->samples.begin(), processed->samples.end());
    }
    return all;
}

void BM_EncodeOnly(benchmark::State& state)
{
    const double seconds = 60;
    const Pcm16Buffer pcm = encoderInput(seconds);
    for (auto _ : state) {
        OGGStreamWriter writer(QStringLiteral("/dev/null"));
        for (std::size_t at = 0; at + 1200 <= pcm.samples.size(); at += 1200)
            writer.write(std::span<const int16_t>(pcm.samples.data() + at, 1200));
    }
    reportRate(state, seconds);
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond);

int writePcm(const char* path, double seconds)
{
    const Pcm16Buffer pcm = encoderInput(seconds);
    FILE* file = std::fopen(path, "wb");
    if (!file) return 1;
    std::fwrite(pcm.samples.data(), sizeof(int16_t), pcm.samples.size(), file);
    std::fclose(file);
    // The encoder's default bitrate, so a reference encoder can be run at the same setting.
    internal::OpusEncoderHandle encoder(24000, 1, OPUS_APPLICATION_VOIP);
    std::vector<unsigned char> packet;
    encoder.encode(pcm.samples.data(), 480, packet, OGGStreamWriter::kMaxPacketBytes);
    std::printf("%d\n", encoder.bitrate());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Logger::shared().setSink([](const QString&) {});
    double seconds = 600;
    const char* pcmPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-pcm=", 12) == 0) pcmPath = argv[i] + 12;
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
    }
    if (pcmPath) return writePcm(pcmPath, seconds);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
