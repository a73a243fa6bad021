#include "AudioTestSupport.h"
#include "audio/processing/AudioConverter.h"
#include "platform/foundation/Logger.h"

#include <gtest/gtest.h>

namespace tarrow {
namespace {

using test::chunks;
using test::estimatePitch;
using test::rmsDb;
using test::tone;

struct ToneCase
{
    int inputRate;
    int channels;
    int outputRate;
    std::size_t chunkFrames;
};

class ConversionTone : public ::testing::TestWithParam<ToneCase>
{
};

// A tone converted in capture-sized pieces keeps its pitch, its level and its length, and the pieces
// join without clicks (a gap or a repeated sample would shift the pitch estimate and the length).
TEST_P(ConversionTone, KeepsPitchLevelAndLength)
{
    const ToneCase c = GetParam();
    const double hz = 440.0, seconds = 2.0, amplitude = 0.5;
    AudioConverter converter(c.outputRate);
    std::vector<int16_t> out;
    for (const AudioBuffer& piece :
         chunks(tone(c.inputRate, c.channels, hz, seconds, amplitude), c.chunkFrames)) {
        auto converted = converter.convert(piece);
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->sampleRate, c.outputRate);
        out.insert(out.end(), converted->samples.begin(), converted->samples.end());
    }
    const double expected = seconds * c.outputRate;
    EXPECT_LE(double(out.size()), expected);
    EXPECT_GT(double(out.size()), expected - 0.005 * c.outputRate); // at most 5 ms held back
    const std::size_t margin = std::size_t(c.outputRate / 10);
    EXPECT_NEAR(estimatePitch(out, c.outputRate, margin, out.size() - margin), hz, 0.5);
    EXPECT_NEAR(rmsDb(out, margin, out.size() - margin), 20 * std::log10(amplitude / std::sqrt(2.0)), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Rates, ConversionTone,
                         ::testing::Values(ToneCase{44100, 2, 24000, 441}, ToneCase{48000, 1, 24000, 1024},
                                           ToneCase{24000, 1, 24000, 512}, ToneCase{48000, 2, 16000, 480},
                                           ToneCase{44056, 1, 24000, 1000}, ToneCase{16000, 1, 24000, 160}),
                         [](const auto& info) {
                             const ToneCase& c = info.param;
                             return std::to_string(c.inputRate) + "Hz" + std::to_string(c.channels) +
                                    "ch_to_" + std::to_string(c.outputRate);
                         });

// Content above the output's Nyquist frequency must not fold back into the speech band.
TEST(Conversion, FiltersWhatTheOutputRateCannotHold)
{
    AudioConverter converter(24000);
    auto out = converter.convert(tone(48000, 1, 15000.0, 1.0, 0.9));
    ASSERT_TRUE(out);
    EXPECT_LT(rmsDb(out->samples, 2400, out->samples.size()), -60.0);
}

// Stereo is averaged: opposite channels cancel, a one-sided signal arrives at half level.
TEST(Conversion, AveragesChannels)
{
    AudioBuffer stereo{{24000, 2}, {}};
    for (int i = 0; i < 2400; ++i) {
        const float v = float(0.5 * std::sin(2 * test::kPi * 300 * i / 24000.0));
        stereo.samples.insert(stereo.samples.end(), {v, -v});
    }
    AudioConverter converter(24000);
    auto cancelled = converter.convert(stereo);
    ASSERT_TRUE(cancelled);
    for (int16_t s : cancelled->samples)
        EXPECT_EQ(s, 0);

    AudioBuffer left = stereo;
    for (std::size_t i = 1; i < left.samples.size(); i += 2)
        left.samples[i] = 0;
    auto half = converter.convert(left);
    ASSERT_TRUE(half);
    EXPECT_NEAR(rmsDb(half->samples, 0, half->samples.size()), 20 * std::log10(0.25 / std::sqrt(2.0)), 0.1);
}

// A device change in the middle of a recording rebuilds the converter once and goes on.
TEST(Conversion, RebuildsOnceWhenTheInputFormatChanges)
{
    LogCapture log;
    AudioConverter converter(24000);
    std::size_t total = 0;
    for (int rate : {48000, 48000, 44100, 44100}) {
        auto out = converter.convert(tone(rate, 1, 440, 0.5, 0.3));
        ASSERT_TRUE(out);
        total += out->samples.size();
    }
    int rebuilds = 0;
    for (const QString& line : log.lines())
        rebuilds += line.startsWith(QStringLiteral("[re]creating AudioConverter"));
    EXPECT_EQ(rebuilds, 2);
    EXPECT_GT(total, std::size_t(24000 * 2 - 240));
}

TEST(Conversion, RefusesInvalidFormatsAndClipsOverload)
{
    AudioConverter converter(24000);
    LogCapture log;
    EXPECT_FALSE(converter.convert(AudioBuffer{{0, 1}, {0.1f, 0.2f}}));
    EXPECT_FALSE(converter.convert(AudioBuffer{{48000, 0}, {}}));
    EXPECT_TRUE(log.contains(QStringLiteral("unable to create AudioConverter")));

    EXPECT_EQ(AudioConverter::toInt16(2.0f), 32767);
    EXPECT_EQ(AudioConverter::toInt16(-2.0f), -32768);
    EXPECT_EQ(AudioConverter::toInt16(std::nanf("")), 0);
    EXPECT_EQ(AudioConverter::toInt16(0.5f), 16384);
}

} // namespace
} // namespace tarrow
