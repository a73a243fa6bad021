#include "AudioTestSupport.h"
#include "OggOpusFile.h"
#include "audio/processing/OpusRecorder.h"
#include "audio/processing/RecordingFileName.h"
#include "platform/foundation/Logger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/MissingTool.h"
#include <atomic>
#include <thread>

namespace tarrow {
namespace {

using test::OggPage;

class Recorder : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Feeds a tone in 50 ms pieces from a separate thread, as the capture side's consumer would.
    void record(OpusRecorder& recorder, const AudioBuffer& audio)
    {
        std::thread feeder([&] {
            for (AudioBuffer& piece : test::chunks(audio, std::size_t(audio.format.sampleRate / 20)))
                recorder.append(std::move(piece));
        });
        feeder.join();
    }

    // Records a 48 kHz tone into name; the final granule position of the file, or -1.
    std::int64_t recordTone(OpusRecorder& recorder, const QString& name, double seconds,
                            std::shared_ptr<PCMBufferLevelMonitor> level = {})
    {
        if (!recorder.startRecording(path(name), std::move(level))) return -1;
        record(recorder, test::tone(48000, 1, 440, seconds, 0.1));
        if (!recorder.stopRecording().success) return -1;
        const auto pages = test::readOggPages(path(name));
        return pages && !pages->empty() ? pages->back().granule : -1;
    }

    QTemporaryDir dir;
};

// The file is conformant Ogg Opus that independent tools accept: 24 kHz mono, 20 ms packets,
// pre-skip from the encoder's look-ahead, end-of-stream on the last page whose granule is the pre-skip
// plus every sample; decoded, it has the tone's pitch, the gain of the voice processing, and the
// length of all the audio (nothing cut at the end).
TEST_F(Recorder, WritesAFileTheOpusToolsAccept)
{
    OpusRecorder recorder;
    ASSERT_TRUE(recorder.hasVoiceProcessor());
    const QString file = path(QStringLiteral("rec.opus"));
    auto level = std::make_shared<PCMBufferLevelMonitor>();
    std::atomic<std::size_t> tapped{0};
    ASSERT_TRUE(recorder.startRecording(file, level, [&](const AudioBuffer& b) { tapped += b.frames(); }));
    const double seconds = 3.0;
    record(recorder, test::tone(44100, 2, 440, seconds, 0.01)); // -43 dBFS RMS
    const auto result = recorder.stopRecording();
    ASSERT_TRUE(result.success) << result.error.toStdString();
    EXPECT_EQ(tapped.load(), std::size_t(44100 * seconds));
    EXPECT_LT(level->currentLevel(), -10.0f); // the newest buffer reached the meter

    const auto pages = test::readOggPages(file);
    ASSERT_TRUE(pages);
    ASSERT_GE(pages->size(), 3u);
    const QByteArray head = pages->at(0).packets.at(0);
    ASSERT_EQ(head.size(), 19);
    EXPECT_EQ(head.left(8), "OpusHead");
    EXPECT_EQ(head[9], 1);                                     // channels
    EXPECT_EQ(test::readLE(head.constData() + 10, 2), 312u);   // pre-skip: 156 samples at 24 kHz
    EXPECT_EQ(test::readLE(head.constData() + 12, 4), 24000u); // input rate
    EXPECT_EQ(pages->at(0).headerType, 2);
    EXPECT_EQ(pages->at(1).packets.at(0).left(8), "OpusTags");
    EXPECT_EQ(pages->back().headerType & 4, 4);
    for (std::size_t i = 0; i + 1 < pages->size(); ++i)
        EXPECT_EQ(pages->at(i).headerType & 4, 0) << i;
    // All of it, but for the few input samples the resampler still waits on.
    EXPECT_NEAR(double(pages->back().granule), 312 + seconds * 48000, 96);
    EXPECT_LE(pages->back().granule, 312 + std::int64_t(seconds * 48000));

    const auto info = test::runTool(QStringLiteral("opusinfo"), {file});
    if (!info) TARROW_MISSING_TOOL() << "opus-tools not installed";
    EXPECT_EQ(info->exitCode, 0) << info->output.toStdString();
    EXPECT_FALSE(info->output.contains(QStringLiteral("WARNING"))) << info->output.toStdString();
    EXPECT_TRUE(info->output.contains(QStringLiteral("Original sample rate: 24000 Hz")))
        << info->output.toStdString();
    EXPECT_TRUE(info->output.contains(QStringLiteral("Channels: 1"))) << info->output.toStdString();
    EXPECT_TRUE(info->output.contains(
        QStringLiteral("Packet duration:   20.0ms (max),   20.0ms (avg),   20.0ms (min)")))
        << info->output.toStdString();

    const QString wav = path(QStringLiteral("rec.wav"));
    const auto dec = test::runTool(QStringLiteral("opusdec"),
                                   {QStringLiteral("--rate"), QStringLiteral("24000"), file, wav});
    ASSERT_TRUE(dec);
    ASSERT_EQ(dec->exitCode, 0) << dec->output.toStdString();
    const std::vector<int16_t> pcm = test::readWav16(wav);
    EXPECT_EQ(std::int64_t(pcm.size()), pages->back().granule / 2 - 156); // granule minus pre-skip
    EXPECT_NEAR(test::estimatePitch(pcm, 24000, 24000, pcm.size() - 2400), 440.0, 1.0);
    const double inputDb = 20 * std::log10(0.01 / std::sqrt(2.0));
    EXPECT_NEAR(test::rmsDb(pcm, 48000, pcm.size() - 2400) - inputDb, 20.0, 2.0);
}

// Stopped before any audio arrived, the file still is a complete stream (one silent frame carries
// the end-of-stream flag, its granule the pre-skip: no samples); two recordings never share a serial.
TEST_F(Recorder, EmptyRecordingIsAValidStreamAndSerialsDiffer)
{
    OpusRecorder recorder;
    const QString a = path(QStringLiteral("a.opus")), b = path(QStringLiteral("b.opus"));
    ASSERT_TRUE(recorder.startRecording(a));
    ASSERT_TRUE(recorder.stopRecording().success);
    ASSERT_TRUE(recorder.startRecording(b));
    record(recorder, test::tone(48000, 1, 440, 0.5, 0.1));
    ASSERT_TRUE(recorder.stopRecording().success);

    const auto pagesA = test::readOggPages(a), pagesB = test::readOggPages(b);
    ASSERT_TRUE(pagesA && pagesB);
    ASSERT_EQ(pagesA->size(), 3u);
    EXPECT_EQ(pagesA->back().granule, 312);
    EXPECT_EQ(pagesA->back().headerType & 4, 4);
    EXPECT_NE(pagesA->front().serial, pagesB->front().serial);
    if (const auto info = test::runTool(QStringLiteral("opusinfo"), {a})) {
        EXPECT_EQ(info->exitCode, 0) << info->output.toStdString();
    }
}

// The end of one recording (the part of a 10 ms block still staged) never leads the next file.
TEST_F(Recorder, NextRecordingStartsWithItsOwnAudio)
{
    OpusRecorder recorder;
    ASSERT_TRUE(recorder.startRecording(path(QStringLiteral("loud.opus"))));
    recorder.append(test::tone(48000, 1, 440, 0.0475, 0.5)); // 2280 frames: 1140 at 24 kHz, 180 staged
    ASSERT_TRUE(recorder.stopRecording().success);

    const QString quiet = path(QStringLiteral("quiet.opus"));
    ASSERT_TRUE(recorder.startRecording(quiet));
    recorder.append(AudioBuffer{{48000, 1}, std::vector<float>(48000 / 5, 0.0f)});
    ASSERT_TRUE(recorder.stopRecording().success);

    const QString wav = path(QStringLiteral("quiet.wav"));
    const auto dec = test::runTool(QStringLiteral("opusdec"),
                                   {QStringLiteral("--rate"), QStringLiteral("24000"), quiet, wav});
    if (!dec) TARROW_MISSING_TOOL() << "opus-tools not installed";
    ASSERT_EQ(dec->exitCode, 0) << dec->output.toStdString();
    const std::vector<int16_t> pcm = test::readWav16(wav);
    ASSERT_FALSE(pcm.empty());
    EXPECT_LT(test::rmsDb(pcm, 0, pcm.size()), -60.0);
}

TEST_F(Recorder, RefusesSecondStartAndStopWithoutRecording)
{
    OpusRecorder recorder;
    EXPECT_FALSE(recorder.stopRecording().success);
    ASSERT_TRUE(recorder.startRecording(path(QStringLiteral("x.opus"))));
    EXPECT_FALSE(recorder.startRecording(path(QStringLiteral("y.opus"))));
    EXPECT_TRUE(recorder.stopRecording().success);
    EXPECT_FALSE(recorder.stopRecording().success);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("x.opus"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("y.opus"))));
}

// A file that cannot be written is reported, never as success, and the next recording works.
TEST_F(Recorder, FailedFinishIsReportedAndTheRecorderRecovers)
{
    QFile blocker(path(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    OpusRecorder recorder;
    LogCapture log;
    ASSERT_TRUE(recorder.startRecording(path(QStringLiteral("not-a-folder/rec.opus"))));
    record(recorder, test::tone(48000, 1, 440, 0.3, 0.1));
    const auto failed = recorder.stopRecording();
    EXPECT_FALSE(failed.success);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to finish stream: ")));

    const std::int64_t granule = recordTone(recorder, QStringLiteral("next.opus"), 0.3);
    EXPECT_NEAR(double(granule), 312 + 0.3 * 48000, 96); // its own 0.3 s only, nothing of the failed one
}

TEST_F(Recorder, RecordsUnprocessedWhenTheModuleIsMissing)
{
    OpusRecorder recorder(nullptr);
    auto level = std::make_shared<PCMBufferLevelMonitor>();
    EXPECT_GE(recordTone(recorder, QStringLiteral("raw.opus"), 1.0, level), 960 * 48);
    EXPECT_NEAR(level->currentLevel(), 20 * std::log10(0.1 / std::sqrt(2.0)), 0.2); // no gain applied
}

TEST(RecordingFileNameTest, IsoDateWithMillisecondsInTheRecordingsFolder)
{
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);
    EXPECT_EQ(RecordingFileName::path(QStringLiteral("/data/Recordings"), at),
              QStringLiteral("/data/Recordings/recording_2026-03-04T05:06:07.089Z.opus"));
}

} // namespace
} // namespace tarrow
