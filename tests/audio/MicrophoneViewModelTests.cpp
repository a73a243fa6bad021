/*
 * Tests the microphone level meter against simulated audio hardware, a scripted level recorder and
 * a virtual clock. The fixture adds three simulated inputs and makes the built-in one the system
 * default. It builds meters whose recorders all share one script, so a test sets the input power
 * and reads how many recorders started or are running. Time moves only through tick, which
 * advances the clock by one meter period, and settle, which drains the audio device queue and the
 * event loop so default-input switches and their give-backs land. The tests check the smoothed
 * level and its verdict, the eight jittered bars, and that each tested way of ending a test
 * restores the earlier default input unless that device was unplugged.
 */
#include "audio/capture/AudioServerPool.h"
#include "audio/meter/MicrophoneViewModel.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/audio/sim/SimLevelRecorder.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace tarrow;
using Status = MicrophoneViewModel::AudioLevelStatus;

namespace {

// Public: the table-driven tests act on it from lambdas.
class MeterTest : public ::testing::Test
{
public:
    // The built-in input is made the system default, so each test's give-back can be checked
    // against it.
    MeterTest()
    {
        builtIn = addMicrophone("built-in");
        usb = addMicrophone("usb");
        headset = addMicrophone("headset");
        sim.setDefaultInput(builtIn);
        meter = makeMeter();
    }
    ~MeterTest() override
    {
        meter.reset();
        settle(); // its give-back runs before the sim goes
    }
    // Lets the device queue run what the meter queued there, and the answers reach this thread.
    static void settle()
    {
        // Three rounds, so that work the device queue posts back here, and anything this thread
        // then queues again, also runs before the test goes on.
        for (int i = 0; i < 3; ++i) {
            audioDeviceQueue().sync([] {});
            QCoreApplication::processEvents();
        }
    }

    AudioDeviceID addMicrophone(const char* uid)
    {
        return sim.addDevice({QString::fromLatin1(uid), QString::fromLatin1(uid), 1, 0, 48000, false, {}});
    }
    std::unique_ptr<MicrophoneViewModel> makeMeter()
    {
        // Every recorder this meter makes reads the same script, so setting its power or fail
        // flags reaches the recorder, and its starts and running counts carry across meters.
        return std::make_unique<MicrophoneViewModel>(sim, SimLevelRecorder::factory(script), clock);
    }
    void tick(int n = 1)
    {
        // Advancing by kTickMs per step lets the meter's periodic timer fire once for each tick
        // asked for.
        for (int i = 0; i < n; ++i)
            clock.advance(MicrophoneViewModel::kTickMs);
    }
    static std::optional<IdentifiableAudioDevice> uid(const char* u)
    {
        return IdentifiableAudioDevice::fromUID(QString::fromLatin1(u));
    }

    SimAudioHardware sim;
    VirtualClock clock;
    std::shared_ptr<SimLevelScript> script = std::make_shared<SimLevelScript>();
    AudioDeviceID builtIn = 0, usb = 0, headset = 0;
    std::unique_ptr<MicrophoneViewModel> meter;
};

} // namespace

TEST_F(MeterTest, StartsIdleWithEightLowBarsSilenceAndBadVerdict)
{
    EXPECT_EQ(meter->audioLevels(), QList<qreal>(8, qreal(0.1f)));
    EXPECT_EQ(meter->currentDBLevel(), -160.0f);
    EXPECT_EQ(meter->audioLevelStatus(), Status::bad);
    EXPECT_FALSE(meter->isMonitoring());
}

// The verdict follows the smoothed level, so it lags the input by a number of ticks.
TEST_F(MeterTest, VerdictChangesOnTheTickTheSmoothedLevelCrossesItsThreshold)
{
    struct Case
    {
        float power;
        std::vector<std::pair<int, Status>> changes; // tick number, new status
    };
    // The ticks follow from smoothing of 0.2 × power + 0.8 × previous, starting at -160: for -30
    // dB the level is -30 − 130 × 0.8^t, which first exceeds -50 at t = 9 (about -47.4) and -40 at
    // t = 12 (about -38.9).
    const Case cases[] = {
        {-30.0f, {{9, Status::medium}, {12, Status::good}}},
        {-20.0f, {{7, Status::medium}, {9, Status::good}}},
        {-45.0f, {{15, Status::medium}}},
        {-50.0f, {}}, // converges on -50, which is not above it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.power);
        // A fresh meter per case, so smoothing starts again from -160 dB.
        meter = makeMeter();
        script->power = c.power;
        // With no device chosen there is no switch, so monitoring starts at once.
        meter->startMonitoring(std::nullopt);
        ASSERT_TRUE(meter->isMonitoring());
        std::vector<std::pair<int, Status>> seen;
        Status last = meter->audioLevelStatus();
        for (int t = 1; t <= 200; ++t) {
            tick();
            if (meter->audioLevelStatus() != last) seen.emplace_back(t, last = meter->audioLevelStatus());
        }
        EXPECT_EQ(seen, c.changes);
        // After 200 ticks the remaining gap, 0.8^200 of the starting difference, is far below the
        // tolerance.
        EXPECT_NEAR(meter->currentDBLevel(), c.power, 0.01f);
    }
}

TEST_F(MeterTest, VerdictAndBarTargetBoundaries)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Good is strictly above -40, medium strictly above -50, and a NaN level is bad.
    EXPECT_EQ(MicrophoneViewModel::statusFor(-39.99f), Status::good);
    EXPECT_EQ(MicrophoneViewModel::statusFor(-40.0f), Status::medium);
    EXPECT_EQ(MicrophoneViewModel::statusFor(-49.99f), Status::medium);
    EXPECT_EQ(MicrophoneViewModel::statusFor(-50.0f), Status::bad);
    EXPECT_EQ(MicrophoneViewModel::statusFor(nan), Status::bad);

    // These points lie on a line from 0 at -50 dB to 1 at -10 dB (0.025 per dB, so -45 gives
    // 0.125), raised to the 0.1 floor and capped at 1; NaN gets the floor.
    const std::pair<float, float> targets[] = {{-160.0f, 0.1f}, {-50.0f, 0.1f}, {-45.0f, 0.125f},
                                               {-30.0f, 0.5f},  {-10.0f, 1.0f}, {0.0f, 1.0f},
                                               {nan, 0.1f}};
    for (auto [power, target] : targets)
        EXPECT_FLOAT_EQ(MicrophoneViewModel::barTarget(power), target) << power;
}

TEST_F(MeterTest, BarsFollowTheRawPowerWithJitterAndNeverAimBelowTheFloor)
{
    QSignalSpy changes(meter.get(), &MicrophoneViewModel::audioLevelsChanged);
    meter->startMonitoring(std::nullopt);
    script->power = -160.0f;
    tick(40);
    EXPECT_EQ(changes.count(), 8 * 40) << "each bar is its own change";
    for (qreal bar : meter->audioLevels()) {
        // Floor of 0.1 with jitter of at most 0.05 either way.
        EXPECT_GE(bar, 0.05);
        EXPECT_LE(bar, 0.15);
    }
    // The bars jump with the raw power while the smoothed level still lags far behind.
    script->power = 0.0f;
    // From -160 dB, 20 ticks at 0 dB leave the level near -160 × 0.8^20, about -1.8 dB, while the
    // bars already aim at 1.0.
    tick(20);
    EXPECT_LT(meter->currentDBLevel(), -1.0f);
    const auto bars = meter->audioLevels();
    for (qreal bar : bars) {
        EXPECT_GE(bar, 0.95 - 1e-4);
        EXPECT_LE(bar, 1.05 + 1e-4);
    }
    EXPECT_GT(std::set<qreal>(bars.begin(), bars.end()).size(), 1u) << "each bar gets its own jitter";
}

TEST_F(MeterTest, StopResetsBarsKeepsLevelAndStopsTheRecorder)
{
    script->power = -30.0f;
    meter->startMonitoring(std::nullopt);
    meter->startRecording(); // a second start while monitoring changes nothing
    EXPECT_EQ(script->starts, 1);
    tick(12);
    const float level = meter->currentDBLevel();
    ASSERT_EQ(meter->audioLevelStatus(), Status::good);

    // The second stop changes nothing that is checked below.
    meter->stopMonitoring();
    meter->stopMonitoring();
    EXPECT_FALSE(meter->isMonitoring());
    EXPECT_EQ(script->running, 0);
    // The meter's tick timer is gone, so the tick(5) below cannot move the level.
    EXPECT_EQ(clock.activeTimerCount(), 0);
    EXPECT_EQ(meter->audioLevels(), QList<qreal>(8, qreal(0.1f)));
    // Stopping keeps the level and verdict; only the bars go back to the floor.
    EXPECT_EQ(meter->currentDBLevel(), level);
    EXPECT_EQ(meter->audioLevelStatus(), Status::good);
    tick(5);
    EXPECT_EQ(meter->currentDBLevel(), level) << "no ticks once stopped";

    // The next test smooths on from the kept level.
    script->power = -60.0f;
    meter->startMonitoring(std::nullopt);
    settle(); // after the give-back of the stop
    tick();
    // With the level about -38.9 after 12 ticks at -30 dB, one tick at -60 dB gives about -43.1,
    // showing that smoothing resumes from the kept value.
    EXPECT_FLOAT_EQ(meter->currentDBLevel(), 0.2f * -60.0f + 0.8f * level);
}

TEST_F(MeterTest, ChosenDeviceIsDefaultForTheTestAndRecordingStartsAfterTheSwitchSettles)
{
    meter->startMonitoring(uid("usb"));
    // The switch to the chosen device runs on the device queue; until it settles and its delay
    // passes, the meter counts as switching, not monitoring.
    EXPECT_TRUE(meter->isSwitching());
    settle();
    EXPECT_EQ(sim.defaultInputDevice(), usb);
    EXPECT_TRUE(meter->isSwitching());
    EXPECT_FALSE(meter->isMonitoring());
    // Recording starts 100 ms of virtual time after the start call, since settling does not move
    // the clock; 99 ms is one short.
    clock.advance(99);
    EXPECT_EQ(script->starts, 0);
    clock.advance(1);
    EXPECT_TRUE(meter->isMonitoring());
    EXPECT_EQ(script->running, 1);

    // The recorder stops at once; the default goes back only once the device queue has run.
    meter->stopMonitoring();
    EXPECT_EQ(script->running, 0);
    settle();
    EXPECT_EQ(sim.defaultInputDevice(), builtIn);

    // The system-default choice switches to the current default and gives it back.
    meter->startMonitoring(IdentifiableAudioDevice::defaultInput());
    settle();
    clock.advance(100);
    EXPECT_TRUE(meter->isMonitoring());
    meter->stopMonitoring();
    settle();
    EXPECT_EQ(sim.defaultInputDevice(), builtIn);
}

// Whatever ends a test, the default input in force before it comes back; a switch still settling
// counts as a running test and its delayed start never runs.
TEST_F(MeterTest, EveryWayOfEndingATestGivesTheOriginalDefaultBack)
{
    struct Case
    {
        const char* name;
        qint64 settle; // virtual time between the switch and the ending
        std::function<void(MeterTest&)> end;
    };
    // 50 ms falls inside the 100 ms delay before recording, so the mid-switch cases end a test
    // whose recorder never started.
    const Case cases[] = {
        {"stop", 100, [](MeterTest& t) { t.meter->stopMonitoring(); }},
        {"stop mid-switch", 50, [](MeterTest& t) { t.meter->stopMonitoring(); }},
        {"destroyed", 100, [](MeterTest& t) { t.meter.reset(); }},
        {"destroyed mid-switch", 50, [](MeterTest& t) { t.meter.reset(); }},
        {"restart on another device mid-switch, then stop", 50,
         [](MeterTest& t) {
             // Restarting on another device switches again, yet the stop still restores the
             // built-in input that was default before the first switch, not the usb one in force
             // at the restart.
             t.meter->startMonitoring(uid("headset"));
             settle();
             EXPECT_EQ(t.sim.defaultInputDevice(), t.headset);
             t.clock.advance(100);
             EXPECT_TRUE(t.meter->isMonitoring());
             t.meter->stopMonitoring();
         }},
        {"restart with no device", 100,
         [](MeterTest& t) {
             t.meter->startMonitoring(std::nullopt);
             settle();
             EXPECT_TRUE(t.meter->isMonitoring()) << "records the restored default";
             EXPECT_EQ(t.sim.defaultInputDevice(), t.builtIn);
             t.meter->stopMonitoring();
         }},
        {"restart with no device mid-switch", 50,
         [](MeterTest& t) {
             t.meter->startMonitoring(std::nullopt);
             t.meter->stopMonitoring();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the built-in default and a new meter, so one case's switch cannot
        // carry into the next.
        sim.setDefaultInput(builtIn);
        meter = makeMeter();
        script->starts = 0;
        meter->startMonitoring(uid("usb"));
        settle();
        ASSERT_EQ(sim.defaultInputDevice(), usb);
        clock.advance(c.settle);
        c.end(*this);
        settle();
        EXPECT_EQ(sim.defaultInputDevice(), builtIn);
        // 500 ms is well past the 100 ms start delay, so a delayed start left queued would fire
        // here.
        clock.advance(500);
        EXPECT_EQ(sim.defaultInputDevice(), builtIn) << "no late start switches again";
        EXPECT_EQ(script->running, 0);
        EXPECT_EQ(clock.activeTimerCount(), 0);
    }
}

TEST_F(MeterTest, UnusableChoicesLeaveTheDefaultAloneAndRecordNothing)
{
    LogCapture log;
    struct Case
    {
        const char* name;
        std::function<void(MeterTest&)> start;
    };
    // Each start is abandoned before any recorder is made: an unknown id, a refused switch, no
    // system default, and a string lacking the uid: prefix that the last start below uses.
    const Case cases[] = {
        {"unplugged device", [](MeterTest& t) { t.meter->startMonitoring(uid("gone")); }},
        {"switch refused",
         [](MeterTest& t) {
             t.sim.setRefuseDefaultInput(true);
             t.meter->startMonitoring(uid("usb"));
             settle();
             // Refusal is turned off again inside the case, so later cases and the final start can
             // switch.
             t.sim.setRefuseDefaultInput(false);
         }},
        {"no default input",
         [](MeterTest& t) {
             t.sim.setDefaultInput(std::nullopt);
             t.meter->startMonitoring(IdentifiableAudioDevice::defaultInput());
             settle();
             // The built-in default is put back, so the check below and later cases see it.
             t.sim.setDefaultInput(t.builtIn);
         }},
        {"unreadable stored choice", [](MeterTest& t) { t.meter->startMonitoring(QStringLiteral("usb")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        meter = makeMeter();
        script->starts = 0;
        c.start(*this);
        settle();
        clock.advance(500);
        EXPECT_FALSE(meter->isMonitoring());
        EXPECT_EQ(script->starts, 0);
        EXPECT_EQ(sim.defaultInputDevice(), builtIn);
    }
    EXPECT_FALSE(log.contains(QStringLiteral("audio recorder"))) << "an abandoned start says nothing";

    // The stored form of a choice from a view works like the device itself.
    meter->startMonitoring(QStringLiteral("uid:usb"));
    settle();
    EXPECT_EQ(sim.defaultInputDevice(), usb);
    meter->stopMonitoring();
    settle();
    EXPECT_EQ(sim.defaultInputDevice(), builtIn);
}

TEST_F(MeterTest, RecorderThatCannotStartLeavesMeterIdleAndGivesTheSwitchBack)
{
    LogCapture log;
    // Every recorder start fails, so the delayed start after the switch fails and must still
    // restore the default.
    script->failStart = true;
    meter->startMonitoring(uid("usb"));
    settle();
    clock.advance(100);
    settle();
    EXPECT_FALSE(meter->isMonitoring());
    EXPECT_EQ(sim.defaultInputDevice(), builtIn);
    EXPECT_TRUE(
        log.contains(QStringLiteral("Could not start audio recorder: The sim input refused to start.")));

    // With the flag still set, a start on the current default also fails, and it leaves no timer
    // behind.
    meter->startMonitoring(std::nullopt);
    settle();
    EXPECT_FALSE(meter->isMonitoring());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(MeterTest, InputLostMidTestEndsTheTestAndGivesTheSwitchBack)
{
    LogCapture log;
    script->power = -20.0f;
    meter->startMonitoring(uid("usb"));
    settle();
    clock.advance(100);
    // Three ticks of normal recording, then the recorder reports its input lost on the next tick.
    tick(3);
    script->failRunning = true;
    tick();
    settle();
    EXPECT_FALSE(meter->isMonitoring());
    EXPECT_EQ(script->running, 0);
    EXPECT_EQ(sim.defaultInputDevice(), builtIn);
    // The lost input ends the test like a stop does: the bars return to the floor.
    EXPECT_EQ(meter->audioLevels(), QList<qreal>(8, qreal(0.1f)));
    EXPECT_TRUE(log.contains(QStringLiteral("Audio recorder stopped: The sim input went away.")));
}

TEST_F(MeterTest, OriginalDeviceUnpluggedDuringTheTestIsNotForcedBack)
{
    meter->startMonitoring(uid("usb"));
    settle();
    clock.advance(100);
    // The built-in device vanishes while usb is default, so the stop has nothing to restore and
    // usb stays.
    sim.removeDevice(builtIn);
    meter->stopMonitoring();
    settle();
    EXPECT_EQ(sim.defaultInputDevice(), usb);
    EXPECT_FALSE(meter->isMonitoring());
}
