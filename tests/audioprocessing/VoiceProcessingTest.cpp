/*
 * Exercises AudioProcessor, which cuts 24 kHz 16-bit audio into whole 10 ms blocks of 240 samples
 * and holds the remainder for the next call. Blocks go through a TarrowAudioProcessor when one
 * exists, or pass unchanged when it was given nullptr. The tests trace staging across calls and
 * check that other rates and block sizes are refused. Gain and limiting are measured by comparing
 * input and output RMS over the last second, after the gain controller has settled.
 */
#include "AudioTestSupport.h"
#include "audio/processing/AudioConverter.h"
#include "audio/processing/AudioProcessor.h"
#include "platform/foundation/Logger.h"

#include <gtest/gtest.h>

namespace tarrow {
namespace {

using test::rmsDb;

// n copies of one value, silence by default.
Pcm16Buffer pcm(std::size_t n, int rate = 24000, int16_t value = 0)
{
    return Pcm16Buffer{rate, std::vector<int16_t>(n, value)};
}

// Renders a 24 kHz mono float tone and converts it sample by sample through
// AudioConverter::toInt16.
Pcm16Buffer tone16(double amplitude, double seconds, double hz = 440.0)
{
    const AudioBuffer t = test::tone(24000, 1, hz, seconds, amplitude);
    Pcm16Buffer out{24000, {}};
    for (float v : t.samples)
        out.samples.push_back(AudioConverter::toInt16(v));
    return out;
}

// Output is whole 10 ms blocks only; the rest waits for the next call.
TEST(VoiceProcessing, CutsWholeTenMillisecondBlocks)
{
    AudioProcessor processor(nullptr);
    struct Step
    {
        std::size_t in, out, staged;
    };
    // Trace: 100 is staged. Adding 500 makes 600, which is two blocks (480 out) and 120 staged.
    // Adding 119 makes 239, still short of a block. Adding 1 completes 240, which goes out and
    // leaves 0. Empty input changes nothing. Finally 239 stays staged.
    for (const Step s : {Step{100, 0, 100}, Step{500, 480, 120}, Step{119, 0, 239}, Step{1, 240, 0},
                         Step{0, 0, 0}, Step{239, 0, 239}}) {
        auto out = processor.process(pcm(s.in));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->samples.size(), s.out) << "input " << s.in;
        EXPECT_EQ(processor.stagedSampleCount(), s.staged) << "input " << s.in;
    }
}

// Built from a default AudioProcessingConfig.
std::unique_ptr<TarrowAudioProcessor> recorderProcessor()
{
    return TarrowAudioProcessor::create(AudioProcessingConfig{});
}

TEST(VoiceProcessing, RefusesOtherRates)
{
    AudioProcessor processor(recorderProcessor());
    // 16 kHz input gives an empty optional and stages nothing, so nothing of it is held for later
    // blocks.
    EXPECT_FALSE(processor.process(pcm(480, 16000)));
    EXPECT_EQ(processor.stagedSampleCount(), 0u);
}

// Quiet speech-level input gains the fixed 20 dB (within the module's rounding); loud input is held
// under full scale by the limiter instead of clipping.
TEST(VoiceProcessing, AppliesFixedGainAndLimiter)
{
    struct Case
    {
        double amplitude;
        double minGainDb, maxGainDb;
        double maxOutputDb;
    };
    // The two quiet amplitudes must gain 18.5–21 dB. The 0.9 tone may lose up to 10 dB and must
    // end below -3 dB RMS. A maxOutputDb of 0 turns the limiter checks off.
    for (const Case c : {Case{0.001, 18.5, 21.0, 0}, Case{0.01, 18.5, 21.0, 0}, Case{0.9, -10, 0, -3.0}}) {
        AudioProcessor processor(recorderProcessor());
        ASSERT_TRUE(processor.hasProcessor());
        const Pcm16Buffer in = tone16(c.amplitude, 3.0);
        auto out = processor.process(in);
        ASSERT_TRUE(out);
        // Three seconds at 24 kHz is 72000 samples, exactly 300 blocks, so nothing is left staged.
        ASSERT_EQ(out->samples.size(), in.samples.size());
        // Only the last second is measured, from sample 48000 to the end.
        const std::size_t from = 24000 * 2, to = in.samples.size(); // after the controller settled
        const double gain = rmsDb(out->samples, from, to) - rmsDb(in.samples, from, to);
        EXPECT_GE(gain, c.minGainDb) << "amplitude " << c.amplitude;
        EXPECT_LE(gain, c.maxGainDb) << "amplitude " << c.amplitude;
        if (c.maxOutputDb < 0) {
            EXPECT_LT(rmsDb(out->samples, from, to), c.maxOutputDb);
            int16_t peak = 0;
            for (std::size_t i = from; i < to; ++i)
                peak = std::max<int16_t>(peak, std::abs(out->samples[i]));
            EXPECT_LT(peak, 32767);
        }
    }
}

// Without the module (it could not start) audio is kept as it is rather than lost.
TEST(VoiceProcessing, PassesThroughWithoutProcessor)
{
    AudioProcessor processor(nullptr);
    const Pcm16Buffer in = tone16(0.3, 0.1);
    std::vector<int16_t> out;
    // 333-sample pieces never line up with 240, so blocks straddle calls. The pieces are seven of
    // 333 (2331) plus 69, for 2400 samples.
    for (std::size_t at = 0; at < in.samples.size(); at += 333) {
        const auto end = std::min(at + 333, in.samples.size());
        auto part =
            processor.process(Pcm16Buffer{24000, {in.samples.begin() + at, in.samples.begin() + end}});
        ASSERT_TRUE(part);
        out.insert(out.end(), part->samples.begin(), part->samples.end());
    }
    // 2400 / 240 × 240 = 2400, so every sample comes out as 10 blocks.
    ASSERT_EQ(out.size(), in.samples.size() / 240 * 240);
    // The output matches the input prefix exactly, value for value.
    EXPECT_TRUE(std::equal(out.begin(), out.end(), in.samples.begin()));
}

TEST(VoiceProcessing, ProcessorRefusesRatesTheModuleCannotRun)
{
    LogCapture log;
    AudioProcessingConfig config;
    // 22050 Hz is refused when the processor is created, and the failure is logged.
    config.sampleRate = 22050;
    EXPECT_EQ(TarrowAudioProcessor::create(config), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to initialize AudioProcessing")));
    // A processor for another block size cannot serve the 24 kHz stream and is dropped.
    config.sampleRate = 16000;
    EXPECT_FALSE(AudioProcessor(TarrowAudioProcessor::create(config)).hasProcessor());
}

} // namespace
} // namespace tarrow
