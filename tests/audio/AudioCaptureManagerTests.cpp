/*
 * Tests the recording manager against a simulated audio server in pump mode, where audio flows
 * only when a test calls pump, and a virtual clock that moves only when advanced. The fixture
 * hands the manager lambdas over its own fields. Each test therefore steers the chosen input, the
 * lid state and the initializing flag by assigning fields. It observes the outcome through counted
 * status calls, collected toasts and captured log lines. The helper record runs a whole start,
 * feed and stop, and looping tests reset the observed fields before each pass.
 */
#include "UiThreadWatch.h"
#include "audio/recording/AudioCaptureManager.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/foundation/Logger.h"
#include "support/TestHelpers.h"

#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

class CaptureManagerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    SimAudioHardware sim{SimAudioHardware::Mode::Pump};
    VirtualClock clock;
    std::optional<IdentifiableAudioDevice> input = IdentifiableAudioDevice::defaultInput();
    bool lidClosed = false;
    bool initializing = true;
    // Counts calls to the status callback that marks the manager as recording; tests read a
    // nonzero count as a capture that really began.
    int setRecordingCalls = 0;
    // Each toast is stored as title, a bar, then text, so one string comparison checks both parts.
    QStringList toasts;
    LogCapture log;
    AudioDeviceID builtIn = 0, usb = 0;
    // The recorder and manager read input, lidClosed, initializing and dir through lambdas when
    // they run, not when they are built, so assigning these fields later changes what the next
    // start sees. The recorder and manager are declared after everything they capture, so those
    // members are built before them and destroyed after them.
    OpusRecorder2 recorder{
        {sim, [this] { return input; }, [] { return false; }, {}}, std::make_unique<OpusRecorder>(), clock};
    AudioLevelMonitor meter{8, clock};
    AudioCaptureManager manager{
        {recorder,
         meter,
         sim,
         [this] { return input; },
         [this] { return dir.path(); },
         [this] { return lidClosed; },
         [this](const QString& title, const QString& text) { toasts << title + u'|' + text; },
         {[this] { return initializing; },
          [this] { ++setRecordingCalls; },
          [] { return QStringLiteral("idle"); },
          {},
          {}}},
        clock};

    void SetUp() override
    {
        // Both devices play the same 48 kHz mono sine. builtIn is made the default input, so a
        // defaultInput choice resolves to the built-in microphone unless a test changes it.
        builtIn = sim.addDevice(
            {"builtin", "MacBook Pro Microphone", 1, 0, 48000, false, SimSignal::sine(440, 0.1f)});
        usb = sim.addDevice({"usb", "USB Mic", 1, 0, 48000, false, SimSignal::sine(440, 0.1f)});
        sim.setDefaultInput(builtIn);
    }
    // Starts, lets the capture report, records a little and stops.
    std::optional<AudioCaptureManager::CaptureResult> record(AudioDeviceID device)
    {
        manager.startRecording();
        // Waits up to 2000 ms for either outcome of the start: the status call of a capture that
        // began, or the preflight failure line of a refused one.
        test::waitUntil(
            [&] { return setRecordingCalls > 0 || log.contains(QStringLiteral("preflight failed")); }, 2000);
        // Four pumps of 2400 frames at 48000 Hz, each with 50 ms on the clock, feed 9600 frames,
        // which is 200 ms of audio in both the sample count and the clock.
        for (int i = 0; i < 4; ++i)
            sim.pump(device, 2400), clock.advance(50);
        // runTask waits for the stop's task and returns its result; the tests read an empty
        // optional as no recording.
        return test::runTask(manager.stopRecording(false));
    }
};

} // namespace

// The closed-laptop test applies to the built-in microphone only, chosen directly or as the default.
TEST_F(CaptureManagerTest, PreflightRefusesTheBuiltInMicrophoneOfAClosedLaptop)
{
    struct Case
    {
        std::optional<IdentifiableAudioDevice> input;
        bool lidClosed;
        bool records;
    };
    // Rows: the built-in chosen by UID with the lid closed is refused, and with the lid open it
    // records. The default input, which is the built-in per SetUp, is refused with the lid closed.
    // The USB mic still records with the lid closed.
    const Case cases[] = {
        {IdentifiableAudioDevice::fromUID("builtin"), true, false},
        {IdentifiableAudioDevice::fromUID("builtin"), false, true},
        {IdentifiableAudioDevice::defaultInput(), true, false},
        {IdentifiableAudioDevice::fromUID("usb"), true, true},
    };
    for (const Case& c : cases) {
        input = c.input;
        lidClosed = c.lidClosed;
        toasts.clear();
        log.clear();
        setRecordingCalls = 0;
        // Any row whose UID isn't usb pumps builtIn, which is also the default input set in SetUp.
        const auto result = record(c.input->uid() == "usb" ? usb : builtIn);
        // Runs queued events so toasts posted by the manager arrive before they are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(result.has_value(), c.records) << c.input->id().toStdString() << " lid " << c.lidClosed;
        EXPECT_EQ(toasts.size(), c.records ? 0 : 1);
        if (!c.records) {
            EXPECT_EQ(
                toasts.value(0),
                QStringLiteral("Laptop Closed|The built-in microphone is muted when your laptop is closed"));
            EXPECT_TRUE(log.contains(QStringLiteral("warning - recording from built-in in clamshell mode!")));
        }
    }
}

TEST_F(CaptureManagerTest, NoInputRefusesQuietlyAndKeepsTheLastFile)
{
    input = IdentifiableAudioDevice::fromUID("usb");
    const auto first = record(usb);
    ASSERT_TRUE(first);
    EXPECT_TRUE(QFile::exists(first->opusURL));
    // The file name carries the virtual clock's start time with exactly three millisecond digits
    // and a Z suffix.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/recording_2026-01-01T12:00:00\\.\\d{3}Z\\.opus$"))
                    .match(first->opusURL)
                    .hasMatch())
        << first->opusURL.toStdString();

    // Makes the input lambda return an empty optional, which the manager logs as having no
    // available input.
    input.reset();
    log.clear();
    manager.startRecording();
    EXPECT_TRUE(log.contains(QStringLiteral("No available input!")));
    EXPECT_TRUE(log.contains(QStringLiteral("Recording preflight failed!")));
    EXPECT_EQ(manager.destinationOpusURL(), first->opusURL);
    // The stop gives nothing even though destinationOpusURL still names the earlier, finished
    // file.
    EXPECT_FALSE(test::runTask(manager.stopRecording(false))) << "no result although an older file is known";
    QCoreApplication::processEvents();
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(CaptureManagerTest, StatusMovesToRecordingOnlyWhenCaptureReallyStarted)
{
    input = IdentifiableAudioDevice::fromUID("usb");
    // The first of the status lambdas now returns false. The manager logs the cancellation and
    // never calls the recording callback.
    initializing = false; // the user cancelled meanwhile
    manager.startRecording();
    ASSERT_TRUE(test::waitUntil(
        [&] { return log.contains(QStringLiteral("Recording was cancelled before completion")); }));
    EXPECT_EQ(setRecordingCalls, 0);
    test::runTask(manager.stopRecording(false));

    initializing = true;
    // The simulated USB device now refuses to start, so this start fails even though initializing
    // is true again.
    sim.setFailStart(usb, true);
    manager.startRecording();
    ASSERT_TRUE(test::waitUntil([&] { return log.contains(QStringLiteral("Capture did not start")); }));
    EXPECT_EQ(setRecordingCalls, 0) << "a failed capture is no recording";
    EXPECT_FALSE(test::runTask(manager.stopRecording(false)));
}

TEST_F(CaptureManagerTest, ForwardsTheMetersBars)
{
    // Before any event runs, the manager reports eight bars at 0.1. After processEvents they read
    // 0.4, so the meter's values reach the manager through queued events.
    EXPECT_EQ(manager.audioLevels(), QList<float>(8, 0.1f));
    QCoreApplication::processEvents();
    EXPECT_EQ(manager.audioLevels(), QList<float>(8, 0.4f));
}

// A whole recording (a closed laptop's check, the default input's lookups, the stream's start, the
// ducker's device list, the file's finish) never waits on the audio server from the UI thread.
TEST_F(CaptureManagerTest, NoStepOfARecordingWaitsOnTheServerFromTheUiThread)
{
    // The ducker tool is a shell script that loops until killed, made executable for its owner
    // only.
    const QString tool = dir.filePath(QStringLiteral("ducker"));
    QFile script(tool);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nwhile :; do sleep 0.02; done\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The watch is passed wherever the audio hardware is expected and wraps sim. onUiThread lists
    // the calls that reached it on the UI thread.
    test::UiThreadWatch watch(sim);
    // Unlike the fixture's setup, the third recorder dependency returns true and the ducker path
    // is set. The lid always reads closed, initializing always reads true, and every hardware call
    // goes through the watch.
    OpusRecorder2 watchedRecorder{{watch, [this] { return input; }, [] { return true; }, tool},
                                  std::make_unique<OpusRecorder>(),
                                  clock};
    AudioCaptureManager watched{
        {watchedRecorder,
         meter,
         watch,
         [this] { return input; },
         [this] { return dir.path(); },
         [] { return true; },
         [this](const QString& title, const QString& text) { toasts << title + u'|' + text; },
         {[] { return true; }, [this] { ++setRecordingCalls; }, [] { return QString(); }, {}, {}}},
        clock};
    // With usb as the default, the closed-lid check still runs on both passes but refuses neither.
    sim.setDefaultInput(usb);
    for (const auto& chosen :
         {IdentifiableAudioDevice::defaultInput(), IdentifiableAudioDevice::fromUID("usb")}) {
        SCOPED_TRACE(chosen.id().toStdString());
        input = chosen;
        setRecordingCalls = 0;
        watched.startRecording();
        ASSERT_TRUE(test::waitUntil([&] { return setRecordingCalls > 0; }));
        // Waits for ducking to begin so the ducker's work falls inside the pass the watch
        // observes.
        ASSERT_TRUE(test::waitUntil([&] { return watchedRecorder.isDucking(); }));
        for (int i = 0; i < 4; ++i)
            sim.pump(usb, 2400), clock.advance(50);
        EXPECT_TRUE(test::runTask(watched.stopRecording(false)));
        EXPECT_EQ(watch.onUiThread(), QStringList{});
    }
}
