/*
 * Checks the two level meters. PCMBufferLevelMonitor turns a stored 16-bit buffer into a dBFS
 * reading, and one read uses that reading up. AudioLevelMonitor scrolls those readings into a
 * fixed row of bars. Time moves only through VirtualClock::advance, and the tests show that one
 * kTickMs step shifts the bars by one place.
 */
#include "audio/processing/AudioLevelMonitor.h"
#include "audio/processing/PCMBufferLevelMonitor.h"
#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarrow {
namespace {

// Wraps the samples in a 24 kHz Pcm16Buffer and moves the vector in instead of copying it.
Pcm16Buffer filled(std::vector<int16_t> samples)
{
    return Pcm16Buffer{24000, std::move(samples)};
}

TEST(LevelMetering, MeasuresKnownSignals)
{
    // The square wave holds each full-scale value for 20 samples. The sine is 1000 Hz at 24 kHz,
    // so 2400 samples make exactly 100 periods of 24 samples.
    std::vector<int16_t> square(1200), sine(2400);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 20) % 2 ? -32768 : 32767;
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = int16_t(std::lround(3277 * std::sin(2 * 3.14159265358979 * 1000 * double(i) / 24000)));
    struct Case
    {
        std::vector<int16_t> samples;
        float expectedDb;
    };
    // Expected levels are 20·log10(RMS/32768). The half-scale constant 16384 gives 20·log10(0.5) =
    // -6.02. The sine's peak of 3277 gives an RMS of about 2317, and 20·log10(2317/32768) is about
    // -23.01. Silence and an empty buffer both land on the -200 floor.
    for (const Case& c :
         {Case{std::vector<int16_t>(1200, 0), -200.0f}, Case{square, 0.0f},
          Case{std::vector<int16_t>(1200, 16384), -6.02f}, Case{sine, -23.01f}, Case{{}, -200.0f}}) {
        PCMBufferLevelMonitor monitor;
        monitor.store(filled(c.samples));
        EXPECT_NEAR(monitor.currentLevel(), c.expectedDb, 0.02) << "size " << c.samples.size();
    }
    // The float overload reads all-zero input as the same -200 floor.
    const float floatSilence[4] = {};
    EXPECT_FLOAT_EQ(PCMBufferLevelMonitor::levelDb(floatSilence, 4), -200.0f);
}

// A buffer is measured once; reading again before the next store answers 0 dB.
TEST(LevelMetering, ReadsEachBufferOnce)
{
    PCMBufferLevelMonitor monitor;
    // With nothing stored, the reading is 0 dB, so a 0 here means no new buffer, not full scale.
    EXPECT_EQ(monitor.currentLevel(), 0.0f);
    monitor.store(filled(std::vector<int16_t>(240, 0)));
    EXPECT_EQ(monitor.currentLevel(), -200.0f);
    EXPECT_EQ(monitor.currentLevel(), 0.0f);
}

// There are eight bars. The clock is declared first, so it is built before bars and destroyed
// after them.
class LevelBars : public ::testing::Test
{
protected:
    VirtualClock clock;
    AudioLevelMonitor bars{8, clock};
};

TEST_F(LevelBars, ScrollTheNewestLevelInFromTheEnd)
{
    // Before monitoring starts, every bar rests at 0.4.
    EXPECT_EQ(bars.audioLevels(), QList<float>(8, 0.4f));
    auto pcm = std::make_shared<PCMBufferLevelMonitor>();
    bars.startMonitoring(pcm);

    pcm->store(filled(std::vector<int16_t>(240, 0))); // silence: only the ripple
    clock.advance(AudioLevelMonitor::kTickMs);
    // Silence gives a small ripple bar between 0.03 and 0.09, not zero.
    const float quiet = bars.audioLevels().back();
    EXPECT_GE(quiet, 0.03f);
    EXPECT_LE(quiet, 0.09f);

    pcm->store(filled(std::vector<int16_t>(240, 16384))); // -6 dBFS: a full bar
    clock.advance(AudioLevelMonitor::kTickMs);
    EXPECT_FLOAT_EQ(bars.audioLevels().back(), 1.0f);
    // The quiet bar moved one slot, from index 7 to index 6.
    EXPECT_FLOAT_EQ(bars.audioLevels()[6], quiet);

    // Seven further ticks carry the loud bar to the front, and no further.
    for (int i = 0; i < 7; ++i) {
        pcm->store(filled(std::vector<int16_t>(240, 0)));
        clock.advance(AudioLevelMonitor::kTickMs);
    }
    EXPECT_FLOAT_EQ(bars.audioLevels().front(), 1.0f);
    // The bar after the loud one is from silence again.
    EXPECT_LT(bars.audioLevels()[1], 0.1f);
}

TEST_F(LevelBars, RestAfterStopAndTickOnlyWhileMonitoring)
{
    bars.startMonitoring(nullptr); // no level source: the ripple alone
    clock.advance(AudioLevelMonitor::kTickMs);
    EXPECT_GE(bars.audioLevels().back(), 0.03f);
    EXPECT_LE(bars.audioLevels().back(), 0.09f);

    // Once stopped, the bars take rest heights between 0.05 and 0.15. No timer stays registered,
    // so ten more ticks leave them unchanged.
    bars.stopMonitoring();
    const QList<float> rest = bars.audioLevels();
    for (float bar : rest) {
        EXPECT_GE(bar, 0.05f);
        EXPECT_LE(bar, 0.15f);
    }
    clock.advance(AudioLevelMonitor::kTickMs * 10);
    EXPECT_EQ(bars.audioLevels(), rest);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

} // namespace
} // namespace tarrow
