#include "ForwardingAudioHardware.h"
#include "audio/recording/OpusRecorder2.h"
#include "audioprocessing/AudioTestSupport.h"
#include "audioprocessing/OggOpusFile.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/foundation/Logger.h"
#include "support/TestHelpers.h"

#include "support/MissingTool.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

class RecordingTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    SimAudioHardware sim{SimAudioHardware::Mode::Pump};
    VirtualClock clock;
    std::optional<IdentifiableAudioDevice> input = IdentifiableAudioDevice::defaultInput();
    bool autoMute = false;
    LogCapture log;
    AudioDeviceID mic = 0;

    void SetUp() override
    {
        mic = sim.addDevice({QStringLiteral("usb"), QStringLiteral("USB Mic"), 2, 0, 48000, false,
                             SimSignal::sine(440, 0.01f)});
        sim.setDefaultInput(mic);
    }
    std::unique_ptr<OpusRecorder2> makeRecorder(QString duckerPath = {})
    {
        return std::make_unique<OpusRecorder2>(OpusRecorder2::Dependencies{sim, [this] { return input; },
                                                                           [this] { return autoMute; },
                                                                           duckerPath},
                                               std::make_unique<OpusRecorder>(), clock);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Starts and waits for the capture's real outcome.
    bool start(OpusRecorder2& recorder, const QString& file)
    {
        std::optional<bool> outcome;
        recorder.startRecording(file, {}, [&](bool ok) { outcome = ok; });
        test::waitUntil([&] { return outcome.has_value(); });
        return outcome.value_or(false);
    }
    // Plays seconds of audio through the device while the recorder polls in virtual time.
    void play(double seconds, double rate)
    {
        for (int tick = 0; tick < int(seconds * 20); ++tick) {
            sim.pump(mic, quint32(rate / 20));
            clock.advance(50);
        }
    }
};

} // namespace

// A known tone through a device that switches from 48 kHz stereo to 44.1 kHz mid-way ends up as a
// valid 24 kHz mono Ogg Opus file with 20 ms packets, the right pitch, +20 dB and the full length.
TEST_F(RecordingTest, ToneThroughARateSwitchBecomesAValidOpusFile)
{
    auto recorder = makeRecorder();
    const QString file = path(QStringLiteral("tone.opus"));
    ASSERT_TRUE(start(*recorder, file));
    play(1.0, 48000);
    sim.setFormat(mic, 44100, 1);
    // The capture rebuilds for the new format (its lookups off this thread) before the device plays on.
    ASSERT_TRUE(test::waitUntil([&] { return log.contains(QStringLiteral("with 44100 Hz")); }));
    ASSERT_TRUE(test::waitUntil([&] { return sim.runningIOProcCount() == 1; }));
    play(1.0, 44100);
    const auto result = recorder->stopRecording();
    ASSERT_TRUE(result.success) << result.error.toStdString();

    const auto info = test::runTool(QStringLiteral("opusinfo"), {file});
    if (!info) TARROW_MISSING_TOOL() << "opus-tools not installed";
    EXPECT_EQ(info->exitCode, 0) << info->output.toStdString();
    EXPECT_FALSE(info->output.contains(QStringLiteral("WARNING"))) << info->output.toStdString();
    EXPECT_TRUE(info->output.contains(QStringLiteral("Original sample rate: 24000 Hz")));
    EXPECT_TRUE(info->output.contains(QStringLiteral("Channels: 1")));
    EXPECT_TRUE(info->output.contains(
        QStringLiteral("Packet duration:   20.0ms (max),   20.0ms (avg),   20.0ms (min)")))
        << info->output.toStdString();

    const QString wav = path(QStringLiteral("tone.wav"));
    const auto dec = test::runTool(QStringLiteral("opusdec"),
                                   {QStringLiteral("--rate"), QStringLiteral("24000"), file, wav});
    ASSERT_TRUE(dec && dec->exitCode == 0);
    const std::vector<int16_t> pcm = test::readWav16(wav);
    EXPECT_NEAR(double(pcm.size()) / 24000, 2.0, 0.05);
    EXPECT_NEAR(test::estimatePitch(pcm, 24000, 2400, 21600), 440.0, 1.0) << "before the switch";
    EXPECT_NEAR(test::estimatePitch(pcm, 24000, 26400, pcm.size() - 2400), 440.0, 1.0) << "after the switch";
    const double inputDb = 20 * std::log10(0.01 / std::sqrt(2.0));
    EXPECT_NEAR(test::rmsDb(pcm, 2400, 21600) - inputDb, 20.0, 2.0);
    EXPECT_NEAR(test::rmsDb(pcm, 26400, pcm.size() - 2400) - inputDb, 20.0, 2.0);
}

namespace {
// A device whose stop delivers one more cycle first, as a real device's last period does.
class LastCycleOnStop final : public test::ForwardingAudioHardware
{
public:
    LastCycleOnStop(SimAudioHardware& sim, quint32 frames)
        : ForwardingAudioHardware(sim), m_sim(sim), m_frames(frames)
    {
    }
    AudioStatus stopDevice(AudioDeviceID d, AudioIOProcID id) override
    {
        m_sim.pump(d, std::exchange(m_frames, 0));
        return m_sim.stopDevice(d, id);
    }

private:
    SimAudioHardware& m_sim;
    quint32 m_frames;
};
} // namespace

// Everything the device delivered, up to its very last cycle at the stop, is in the file, and the
// file ends exactly there: the stream's end granule is the pre-skip plus every sample, and a decoder
// gives back the whole recording (the encoder's look-ahead is flushed, not cut off).
TEST_F(RecordingTest, FileHoldsEverySampleUpToTheStop)
{
    LastCycleOnStop hardware(sim, 4800);
    OpusRecorder2 recorder(
        OpusRecorder2::Dependencies{hardware, [this] { return input; }, [] { return false; }, {}},
        std::make_unique<OpusRecorder>(), clock);
    const QString file = path(QStringLiteral("whole.opus"));
    ASSERT_TRUE(start(recorder, file));
    play(0.5, 48000);
    sim.pump(mic, 4810); // since the last tick, with a piece that does not fill a 10 ms block
    ASSERT_TRUE(recorder.stopRecording().success);

    const std::int64_t samples = (24000 + 4810 + 4800) / 2; // at 24 kHz
    const std::int64_t resamplerReach = 48;                 // what the resampler still holds back, at most
    const auto pages = test::readOggPages(file);
    ASSERT_TRUE(pages && !pages->empty());
    const std::int64_t written = (pages->back().granule - 312) / 2;
    EXPECT_NEAR(double(written), double(samples), double(resamplerReach));
    const QString wav = path(QStringLiteral("whole.wav"));
    const auto dec = test::runTool(QStringLiteral("opusdec"),
                                   {QStringLiteral("--rate"), QStringLiteral("24000"), file, wav});
    if (!dec) TARROW_MISSING_TOOL() << "opus-tools not installed";
    ASSERT_EQ(dec->exitCode, 0) << dec->output.toStdString();
    const std::vector<int16_t> pcm = test::readWav16(wav);
    EXPECT_EQ(std::int64_t(pcm.size()), written);
    EXPECT_GT(test::rmsDb(pcm, pcm.size() - 240, pcm.size()), -40.0) << "the tone runs to the very end";
}

// A source with a backlog (a pipe that was filled ahead) hands over far more than was held, at once:
// a 1.2 s hold gave a 4-minute recording. A recording keeps at most the hold plus what a stream may
// still owe for it, the newest audio.
TEST_F(RecordingTest, BacklogBeyondTheHoldIsDropped)
{
    auto recorder = makeRecorder();
    const QString file = path(QStringLiteral("burst.opus"));
    ASSERT_TRUE(start(*recorder, file));
    sim.pump(mic, 48000 * 30); // half a minute at once
    play(1.2, 48000);
    ASSERT_TRUE(recorder->stopRecording().success);

    const auto pages = test::readOggPages(file);
    ASSERT_TRUE(pages && !pages->empty());
    const double seconds = double(pages->back().granule - 312) / 48000.0;
    EXPECT_GT(seconds, 1.2);
    EXPECT_LT(seconds, 1.2 + 2.0 + 0.1) << "the hold plus at most the owed-audio wait";
    EXPECT_TRUE(log.contains(QStringLiteral("more than the hold allows")));
}

// Failures reach the caller and leave the recorder ready for the next recording.
TEST_F(RecordingTest, FailuresAreReportedAndTheRecorderRecovers)
{
    auto recorder = makeRecorder();
    input.reset();
    EXPECT_FALSE(start(*recorder, path(QStringLiteral("a.opus"))));
    EXPECT_TRUE(log.contains(QStringLiteral("No available input!")));
    EXPECT_FALSE(recorder->stopRecording().success);

    input = IdentifiableAudioDevice::defaultInput();
    sim.setFailStart(mic, true);
    EXPECT_FALSE(start(*recorder, path(QStringLiteral("b.opus"))));
    auto failed = recorder->stopRecording();
    EXPECT_FALSE(failed.success);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("b.opus"))));
    sim.setFailStart(mic, false);

    ASSERT_TRUE(start(*recorder, path(QStringLiteral("silent.opus"))));
    clock.advance(500); // the device delivers nothing
    EXPECT_FALSE(recorder->stopRecording().success) << "a device without audio is no recording";
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("silent.opus"))));

    QFile blocker(path(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    ASSERT_TRUE(start(*recorder, path(QStringLiteral("not-a-folder/c.opus"))));
    play(0.2, 48000);
    EXPECT_FALSE(recorder->stopRecording().success) << "the file could not be written";

    input = IdentifiableAudioDevice::fromUID(QStringLiteral("usb"));
    ASSERT_TRUE(start(*recorder, path(QStringLiteral("d.opus"))));
    std::optional<bool> second;
    EXPECT_FALSE(recorder->startRecording(path(QStringLiteral("e.opus")), {}, [&](bool ok) { second = ok; }));
    EXPECT_EQ(second, false);
    play(0.2, 48000);
    EXPECT_TRUE(recorder->stopRecording().success);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("d.opus"))));
    EXPECT_FALSE(recorder->stopRecording().success);
}

TEST_F(RecordingTest, DucksOnlyWhileRecordingWithTheSettingOn)
{
    const QString tool = path(QStringLiteral("ducker"));
    QFile script(tool);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nwhile :; do sleep 0.02; done\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto recorder = makeRecorder(tool);

    ASSERT_TRUE(start(*recorder, path(QStringLiteral("a.opus"))));
    EXPECT_FALSE(recorder->isDucking());
    play(0.1, 48000);
    recorder->stopRecording();

    autoMute = true;
    sim.setFailStart(mic, true);
    std::optional<bool> failed;
    EXPECT_TRUE(recorder->startRecording(path(QStringLiteral("x.opus")), {}, [&](bool ok) { failed = ok; }))
        << "the start is accepted, the capture fails later";
    EXPECT_FALSE(recorder->isDucking()) << "nothing is lowered before the capture really runs";
    ASSERT_TRUE(test::waitUntil([&] { return failed.has_value(); }));
    EXPECT_FALSE(recorder->isDucking()) << "nor when it never does";
    recorder->stopRecording();
    sim.setFailStart(mic, false);

    ASSERT_TRUE(start(*recorder, path(QStringLiteral("b.opus"))));
    EXPECT_TRUE(recorder->isDucking());
    play(0.1, 48000);
    // The tool starts once the device list has come from the audio server's pool.
    ASSERT_TRUE(test::waitUntil([&] { return log.contains(QStringLiteral("Launched . with pid")); }));
    recorder->stopRecording();
    EXPECT_FALSE(recorder->isDucking());
    EXPECT_TRUE(log.contains(QStringLiteral("Process terminated")));
}
