/*
 * Tests three audio capturers against a simulated server in pump mode: one for a given device, one
 * that follows the default input, and one that finds a device by UID. A start reports through a
 * completion callback, and Outcome counts its calls so tests can check that it fires exactly once.
 * Tests wait with waitUntil, feed audio with sim.pump and read it back with dequeueAudioBuffer,
 * where each buffer carries one sample rate. Some tests hold the shared audioServerPool to steer
 * when off-thread device work runs. runningIOProcCount shows whether any device stream is left
 * running.
 */
#include "audio/capture/AudioDeviceCapturer.h"
#include "audio/capture/AudioServerPool.h"
#include "audio/capture/DefaultInputAudioDeviceCapturer.h"
#include "audio/capture/UIDAudioDeviceCapturer.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/foundation/Logger.h"
#include "support/TestHelpers.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace tarrow;
using tarrow::test::waitUntil;

namespace {

// Records a start's completion: calls counts invocations and value keeps the last ok. The callback
// captures this, so an Outcome must outlive any completion still pending.
struct Outcome
{
    int calls = 0;
    bool value = false;
    std::function<void(bool)> callback()
    {
        return [this](bool ok) {
            ++calls;
            value = ok;
        };
    }
};

class CaptureTest : public ::testing::Test
{
protected:
    SimAudioHardware sim{SimAudioHardware::Mode::Pump};
    LogCapture log;

    // Adds a device named uid plus " Mic" that plays a sine at the given frequency with amplitude
    // 0.5, and returns its id.
    AudioDeviceID addMic(QString uid, double rate = 48000, quint32 channels = 1, double frequency = 1000)
    {
        return sim.addDevice(
            {uid, uid + QStringLiteral(" Mic"), channels, 0, rate, false, SimSignal::sine(frequency, 0.5f)});
    }
    // Runs events queued for the calling thread, delivering any results posted back to it.
    static void drain() { QCoreApplication::processEvents(); }
};

} // namespace

// Channel 0 only: a stereo device (right channel = −left) gives the left channel, mono is copied.
TEST_F(CaptureTest, HandsOutChannelZeroAtTheDeviceRate)
{
    // 441 Hz at 44100 Hz gives 100 samples per cycle; 4410 frames are 100 ms, ten full cycles.
    for (quint32 channels : {1u, 2u}) {
        const AudioDeviceID mic = addMic(QStringLiteral("mic%1").arg(channels), 44100, channels, 441);
        AudioDeviceCapturer capturer(sim, mic, *sim.inputStreamFormat(mic));
        Outcome started;
        ASSERT_TRUE(capturer.startCapture(started.callback()));
        ASSERT_TRUE(waitUntil([&] { return started.calls == 1; }));
        ASSERT_TRUE(started.value);
        EXPECT_FALSE(capturer.dequeueAudioBuffer()) << "nothing captured yet";

        sim.pump(mic, 4410);
        auto buffer = capturer.dequeueAudioBuffer();
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->sampleRate, 44100);
        ASSERT_EQ(buffer->samples.size(), 4410u);
        // Checks every 97th sample against 0.5·sin(2π·441·i/44100); e.g. i = 25 gives 0.5·sin(π/2)
        // = 0.5.
        for (size_t i = 0; i < buffer->samples.size(); i += 97)
            ASSERT_NEAR(buffer->samples[i], 0.5 * std::sin(2 * std::numbers::pi * 441 * double(i) / 44100),
                        1e-4)
                << "channels " << channels << " sample " << i;
        EXPECT_FALSE(capturer.dequeueAudioBuffer()) << "audio is handed out once";
    }
}

// The ring holds 60 s; later cycles are dropped whole while the first minute stays intact.
TEST_F(CaptureTest, StalledConsumerKeepsTheFirstMinute)
{
    // 100 Hz at 8000 Hz is 80 samples per cycle. 70 s pumped is 560000 samples, 80000 more than
    // the 480000 of one minute.
    const AudioDeviceID mic = addMic(QStringLiteral("slow"), 8000, 1, 100);
    AudioDeviceCapturer capturer(sim, mic, *sim.inputStreamFormat(mic));
    Outcome started;
    capturer.startCapture(started.callback());
    ASSERT_TRUE(waitUntil([&] { return started.calls == 1; }));
    sim.pump(mic, 8000 * 70);
    auto buffer = capturer.dequeueAudioBuffer();
    ASSERT_TRUE(buffer);
    // At least the full minute, and under a minute plus one 80-sample cycle plus 1024 samples of
    // slack.
    EXPECT_GE(buffer->samples.size(), 8000u * 60);
    EXPECT_LT(buffer->samples.size(), 8000u * 60 + 80 + 1024);
    EXPECT_EQ(buffer->samples.size() % 80, 0u) << "whole cycles only";
    const size_t last = buffer->samples.size() - 1;
    // The last kept sample still matches the sine at its own index, so nothing before it was
    // dropped or shifted.
    EXPECT_NEAR(buffer->samples[last], 0.5 * std::sin(2 * std::numbers::pi * 100 * double(last) / 8000),
                1e-3);
    sim.pump(mic, 800);
    // Only the fresh 800 samples come out, so dropping stops once reading makes room.
    EXPECT_EQ(capturer.dequeueAudioBuffer()->samples.size(), 800u) << "capture resumes once drained";
}

TEST_F(CaptureTest, StartStateMachine)
{
    const AudioDeviceID mic = addMic(QStringLiteral("a"));
    AudioDeviceCapturer capturer(sim, mic, *sim.inputStreamFormat(mic));
    Outcome first, second;
    ASSERT_TRUE(capturer.startCapture(first.callback()));
    // Because the stop is ignored, the next start is a repeat: it returns false and completes with
    // false at once, before the first start finishes.
    capturer.stopCapture(); // while starting: ignored
    EXPECT_FALSE(capturer.startCapture(second.callback()));
    EXPECT_EQ(second.calls, 1);
    EXPECT_FALSE(second.value);
    EXPECT_TRUE(log.contains(QStringLiteral("multiple calls to AudioDeviceCapturerer startCapture?")));
    ASSERT_TRUE(waitUntil([&] { return first.calls == 1; }));
    EXPECT_TRUE(first.value);
    EXPECT_EQ(capturer.captureState(), AudioDeviceCapturer::CaptureState::Capturing);
    // One running stream while capturing, none after the stop, which moves the state to Idle.
    EXPECT_EQ(sim.runningIOProcCount(), 1);
    capturer.stopCapture();
    EXPECT_EQ(capturer.captureState(), AudioDeviceCapturer::CaptureState::Idle);
    EXPECT_EQ(sim.runningIOProcCount(), 0);

    const AudioDeviceID broken = addMic(QStringLiteral("broken"));
    sim.setFailStart(broken, true);
    AudioDeviceCapturer failing(sim, broken, *sim.inputStreamFormat(broken));
    Outcome failed;
    // The start returns true because it only accepts the request; the device's failure arrives
    // later through the completion and the Failed state.
    EXPECT_TRUE(failing.startCapture(failed.callback()));
    ASSERT_TRUE(waitUntil([&] { return failed.calls == 1; }));
    EXPECT_FALSE(failed.value);
    EXPECT_EQ(failing.captureState(), AudioDeviceCapturer::CaptureState::Failed);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to start AudioDevice: ")));
}

// A start's stream runs without waiting for the UI thread, which a window's first frame can hold
// (the notch's at the first press); both capturers. A stop while it is being made stops it.
TEST_F(CaptureTest, AStartsStreamRunsWhileTheUiThreadIsHeld)
{
    const AudioDeviceID mic = addMic(QStringLiteral("held"));
    sim.setDefaultInput(mic);
    for (const bool byUid : {false, true}) {
        SCOPED_TRACE(byUid ? "chosen device" : "default input");
        std::unique_ptr<AudioDeviceCapturerProtocol> capturer;
        if (byUid)
            capturer = std::make_unique<UIDAudioDeviceCapturer>(QStringLiteral("held"), sim);
        else
            capturer = std::make_unique<DefaultInputAudioDeviceCapturer>(sim);
        Outcome started;
        ASSERT_TRUE(capturer->startCapture(started.callback()));
        // No event is processed here: the UI thread is held until the device runs.
        QElapsedTimer held;
        held.start();
        while (sim.runningIOProcCount() == 0 && held.elapsed() < 10000)
            QThread::msleep(5);
        EXPECT_EQ(sim.runningIOProcCount(), 1) << "the stream waited for the UI thread";
        ASSERT_TRUE(waitUntil([&] { return started.calls == 1; }));
        EXPECT_TRUE(started.value);
        capturer->stopCapture();
        EXPECT_EQ(sim.runningIOProcCount(), 0);
    }
    // A start stopped at once: the completion reports false. waitForDone lets pool work finish and
    // drain delivers its posted results before the final check.
    DefaultInputAudioDeviceCapturer stopped(sim);
    Outcome outcome;
    stopped.startCapture(outcome.callback());
    stopped.stopCapture();
    ASSERT_TRUE(waitUntil([&] { return outcome.calls == 1; }));
    EXPECT_FALSE(outcome.value);
    audioServerPool().waitForDone(5000);
    drain();
    EXPECT_EQ(sim.runningIOProcCount(), 0) << "a stream made for a stopped start is stopped";
}

TEST_F(CaptureTest, CapturerReleasedWhileStartingReportsFailureAndStopsTheDevice)
{
    const AudioDeviceID mic = addMic(QStringLiteral("a"));
    Outcome outcome;
    {
        AudioDeviceCapturer capturer(sim, mic, *sim.inputStreamFormat(mic));
        capturer.startCapture(outcome.callback());
    }
    ASSERT_TRUE(waitUntil([&] { return outcome.calls == 1; }));
    EXPECT_FALSE(outcome.value);
    EXPECT_TRUE(log.contains(QStringLiteral("capturer went away while creating IOProc")));
    EXPECT_EQ(sim.runningIOProcCount(), 0);
}

// A default-input capture follows the default device and its format without further completions.
TEST_F(CaptureTest, DefaultInputFollowsDeviceAndFormatChanges)
{
    const AudioDeviceID first = addMic(QStringLiteral("first"), 48000);
    const AudioDeviceID second = addMic(QStringLiteral("second"), 16000);
    sim.setDefaultInput(first);
    DefaultInputAudioDeviceCapturer capturer(sim);
    Outcome started;
    EXPECT_TRUE(capturer.startCapture(started.callback()));
    ASSERT_TRUE(waitUntil([&] { return started.calls == 1; }));
    // The first capture logs the default device it picked, by its id.
    EXPECT_TRUE(log.contains(QStringLiteral("Default input device changed to %1").arg(first)));

    Outcome again;
    // A start while already capturing returns true and completes with true at once, logging a
    // warning instead of starting again.
    EXPECT_TRUE(capturer.startCapture(again.callback()));
    EXPECT_TRUE(again.value);
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ Already capturing")));

    // These 480 frames stay queued while the inner capturer switches to second.
    sim.pump(first, 480); // not yet handed out when the default changes
    sim.setDefaultInput(second);
    // Waits until the inner capturer is for second and running.
    ASSERT_TRUE(waitUntil([&] {
        auto* c = capturer.currentCapturer();
        return c && c->deviceID() == second &&
               c->captureState() == AudioDeviceCapturer::CaptureState::Capturing;
    }));
    sim.pump(second, 160);
    // Buffers come out oldest first: first's 480 samples at 48000, then second's at 16000.
    const auto lastOfFirst = capturer.dequeueAudioBuffer();
    ASSERT_TRUE(lastOfFirst) << "the old device's last audio is handed out, not dropped";
    EXPECT_EQ(lastOfFirst->sampleRate, 48000);
    EXPECT_EQ(lastOfFirst->samples.size(), 480u);
    EXPECT_EQ(capturer.dequeueAudioBuffer()->sampleRate, 16000);

    // A change to 44100 Hz stereo rebuilds the inner capturer. 441 frames come out as 441 samples
    // because only channel zero is kept.
    sim.setFormat(second, 44100, 2);
    ASSERT_TRUE(waitUntil([&] {
        auto* c = capturer.currentCapturer();
        return c && c->outputFormat().sampleRate == 44100 &&
               c->captureState() == AudioDeviceCapturer::CaptureState::Capturing;
    }));
    EXPECT_TRUE(log.contains(QStringLiteral("virtual format changed %1").arg(second)));
    sim.pump(second, 441);
    auto buffer = capturer.dequeueAudioBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->sampleRate, 44100);
    EXPECT_EQ(buffer->samples.size(), 441u);
    // Neither the device switch nor the format switch called the completion again.
    EXPECT_EQ(started.calls, 1);
    EXPECT_EQ(sim.runningIOProcCount(), 1);

    capturer.stopCapture();
    EXPECT_TRUE(log.contains(QStringLiteral("🛑 Stopped audio capture")));
    EXPECT_EQ(sim.runningIOProcCount(), 0);
    // After the stop, a default change starts no new stream.
    sim.setDefaultInput(first); // no longer followed
    drain();
    EXPECT_EQ(sim.runningIOProcCount(), 0);
}

// Several format changes between two reads each leave a segment behind: all are handed out, oldest
// first, each at its own rate; and a stop keeps what the device delivered up to it.
TEST_F(CaptureTest, KeepsEverySegmentAcrossFormatChangesAndTheStop)
{
    const AudioDeviceID mic = addMic(QStringLiteral("switching"), 48000);
    sim.setDefaultInput(mic);
    DefaultInputAudioDeviceCapturer capturer(sim);
    Outcome started;
    ASSERT_TRUE(capturer.startCapture(started.callback()));
    // Waits until the current inner capturer runs at the given rate and is capturing.
    auto capturingAt = [&](double rate) {
        return waitUntil([&] {
            auto* c = capturer.currentCapturer();
            return c && c->outputFormat().sampleRate == rate &&
                   c->captureState() == AudioDeviceCapturer::CaptureState::Capturing;
        });
    };
    ASSERT_TRUE(capturingAt(48000));
    // Each segment is 100 ms at its own rate: 4800 at 48000, 4410 at 44100, 3200 at 32000.
    const std::vector<std::pair<double, quint32>> segments{{48000, 4800}, {44100, 4410}, {32000, 3200}};
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) {
            sim.setFormat(mic, segments[i].first, 1);
            ASSERT_TRUE(capturingAt(segments[i].first));
        }
        sim.pump(mic, segments[i].second);
    }
    // Reads only after all changes: three buffers, oldest first, each with its own rate and count.
    for (const auto& [rate, frames] : segments) {
        const auto buffer = capturer.dequeueAudioBuffer();
        ASSERT_TRUE(buffer) << rate;
        EXPECT_EQ(buffer->sampleRate, rate);
        EXPECT_EQ(buffer->samples.size(), frames) << rate;
    }

    // Frames pumped just before the stop come out after it, then the capturer is empty.
    sim.pump(mic, 320);
    capturer.stopCapture();
    EXPECT_EQ(sim.runningIOProcCount(), 0);
    const auto last = capturer.dequeueAudioBuffer();
    ASSERT_TRUE(last) << "the audio up to the stop is kept";
    EXPECT_EQ(last->samples.size(), 320u);
    EXPECT_FALSE(capturer.dequeueAudioBuffer());
}

// A format change while the first start is still under way rebuilds the capture; the caller still
// learns the real outcome of the capture that runs, once.
TEST_F(CaptureTest, FormatChangeWhileStartingReportsTheRebuiltCapture)
{
    const AudioDeviceID mic = addMic(QStringLiteral("busy"), 48000);
    sim.setDefaultInput(mic);
    QThreadPool* pool = &audioServerPool();
    const int threads = pool->maxThreadCount();
    // With one pool thread, busy with a task blocked on the semaphore, the device start stays
    // queued behind it.
    pool->setMaxThreadCount(1);
    QSemaphore hold;
    pool->start([&hold] { hold.acquire(); }); // the device start waits behind this
    DefaultInputAudioDeviceCapturer capturer(sim);
    Outcome started;
    EXPECT_TRUE(capturer.startCapture(started.callback()));
    // The format change arrives while the start is queued; drain runs the rebuild before the start
    // can proceed.
    sim.setFormat(mic, 44100, 1);
    drain(); // the rebuild runs while the first start is still queued
    hold.release();
    const bool reported = waitUntil([&] { return started.calls > 0; });
    // Restores the thread count before the ASSERT, which would return early and leave the shared
    // pool at one thread.
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(reported);
    drain();
    // One completion, with success, for the rebuilt capture at 44100 Hz.
    EXPECT_EQ(started.calls, 1);
    EXPECT_TRUE(started.value);
    ASSERT_TRUE(capturer.currentCapturer());
    EXPECT_EQ(capturer.currentCapturer()->outputFormat().sampleRate, 44100);
    EXPECT_EQ(capturer.currentCapturer()->captureState(), AudioDeviceCapturer::CaptureState::Capturing);
}

// A capture that cannot start is reported as a failure, never as success.
TEST_F(CaptureTest, MissingDevicesAreReportedAsFailures)
{
    // The lookups run off the calling thread: the failure comes through the completion, once.
    DefaultInputAudioDeviceCapturer noDefault(sim);
    Outcome outcome;
    // No default input exists yet, so the lookup fails through the completion.
    noDefault.startCapture(outcome.callback());
    ASSERT_TRUE(waitUntil([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.value);
    const AudioDeviceID later = addMic(QStringLiteral("later"));
    // A default input that appears later does not revive the failed start.
    sim.setDefaultInput(later);
    drain();
    EXPECT_EQ(sim.runningIOProcCount(), 0) << "a failed start does not begin capturing on its own later";

    UIDAudioDeviceCapturer unknown(QStringLiteral("nope"), sim);
    Outcome missing;
    // An unknown UID also fails through the completion rather than the return value.
    unknown.startCapture(missing.callback());
    ASSERT_TRUE(waitUntil([&] { return missing.calls > 0; }));
    EXPECT_EQ(missing.calls, 1);
    EXPECT_FALSE(missing.value);

    UIDAudioDeviceCapturer byUid(QStringLiteral("later"), sim);
    Outcome first, second;
    EXPECT_TRUE(byUid.startCapture(first.callback()));
    // A repeat start while the first is pending is rejected at once with false.
    EXPECT_FALSE(byUid.startCapture(second.callback()));
    EXPECT_FALSE(second.value);
    ASSERT_TRUE(waitUntil([&] { return first.calls == 1; }));
    EXPECT_TRUE(first.value);
    // A format change rebuilds the by-UID capturer too.
    sim.setFormat(later, 44100, 1);
    ASSERT_TRUE(waitUntil([&] {
        auto* c = byUid.currentCapturer();
        return c && c->outputFormat().sampleRate == 44100 &&
               c->captureState() == AudioDeviceCapturer::CaptureState::Capturing;
    }));
    sim.setFormat(later, 48000, 1); // queued, then overtaken by the stop
    // The stop overtakes the queued 48000 rebuild. After drain no stream runs and no inner
    // capturer remains.
    byUid.stopCapture();
    drain();
    EXPECT_EQ(sim.runningIOProcCount(), 0) << "a stopped capture stays stopped";
    EXPECT_FALSE(byUid.currentCapturer());
}
