// Interface sounds through our own PulseAudio code: the shipped WAV files decode, a sound plays to
// its end and its stream goes, and sounds played again and again while the server's streams and
// sinks come and go, and the server itself restarts, never take the program down (Qt Multimedia's
// pulse code aborted it once in about 200 dictations on a libpulse assertion).
#include "platform/audio/linux/PulseSystemSounds.h"
#include "support/MissingTool.h"
#include "support/PrivatePulseServer.h"
#include "support/TestHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <pulse/sample.h>
#include <thread>

using namespace tarrow;

namespace {

// Path of a shipped sound, built at compile time from TARROW_SOUNDS_DIR.
const QString kStartSound = QStringLiteral(TARROW_SOUNDS_DIR "/start-4.wav");

// Returns the whole file's contents, or an empty array when the file cannot be opened.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A WAV file with the given format chunk fields and `frames` frames of zeros.
QByteArray wav(quint16 tag, quint16 channels, quint32 rate, quint16 bits, int frames)
{
    // Bytes per sample are bits / 8 in integer division, so 12 bits makes 1 byte per sample and 10
    // mono frames of it make 10 bytes.
    const quint32 dataBytes = quint32(frames) * channels * (bits / 8);
    QByteArray out;
    auto u32 = [&](quint32 v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    out.append("RIFF");
    // The RIFF size is the file length minus its first 8 bytes: the 44-byte header less 8 is 36,
    // plus the data.
    u32(36 + dataBytes);
    out.append("WAVEfmt ");
    u32(16);
    u16(tag);
    u16(channels);
    u32(rate);
    // Byte rate and then block align, both derived from the same channels × bytes per sample.
    u32(rate * channels * (bits / 8));
    u16(quint16(channels * (bits / 8)));
    u16(bits);
    out.append("data");
    u32(dataBytes);
    out.append(QByteArray(int(dataBytes), '\0'));
    return out;
}

// Returns one line per stream the server is playing; SkipEmptyParts turns "no streams" into an
// empty list.
QStringList sinkInputs()
{
    return test::PrivatePulseServer::pactlOutput(
               {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class PulseSounds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::PrivatePulseServer::available()) TARROW_MISSING_TOOL() << "no pulseaudio";
        ASSERT_TRUE(server.start()) << "private PulseAudio did not start";
        sounds = std::make_unique<PulseSystemSounds>();
        // Each test starts with the shipped start sound already loaded; create returns no id when
        // loading fails.
        id = sounds->create(kStartSound);
        ASSERT_TRUE(id.has_value());
    }

    // A fresh server per test, since it is a member and not shared, with a null sink as the
    // default output so sounds have somewhere to play.
    test::PrivatePulseServer server{QStringLiteral("load-module module-null-sink sink_name=speakers\n"
                                                   "set-default-sink speakers\n")};
    std::unique_ptr<PulseSystemSounds> sounds;
    std::optional<quint32> id;
};

} // namespace

TEST(PulseSystemSoundsDecoding, ReadsPcmAndFloatWavAndRefusesTheRest)
{
    const auto shipped = PulseSystemSounds::decodeWav(readFile(kStartSound));
    ASSERT_TRUE(shipped.has_value());
    EXPECT_EQ(shipped->format, PA_SAMPLE_S16LE);
    EXPECT_EQ(shipped->rate, 44100u);
    EXPECT_EQ(shipped->channels, 1);
    // The shipped file's samples follow a 44-byte header, so the decoded data is everything after
    // it.
    EXPECT_EQ(shipped->data.size(), readFile(kStartSound).size() - 44);

    struct Case
    {
        const char* name;
        QByteArray file;
        int format; // PA_SAMPLE_INVALID: refused
    };
    QByteArray truncated = wav(1, 2, 48000, 16, 10);
    // 10 stereo 16-bit frames are 40 bytes. Cutting 3 leaves 37, of which 9 whole frames (36
    // bytes) decode, as checked further down, even though the header still claims 40.
    truncated.chop(3); // the data ends inside a frame: whole frames only
    const Case cases[] = {
        {"stereo float", wav(3, 2, 48000, 32, 10), PA_SAMPLE_FLOAT32LE},
        {"8-bit", wav(1, 1, 8000, 8, 10), PA_SAMPLE_U8},
        {"24-bit", wav(1, 1, 48000, 24, 10), PA_SAMPLE_S24LE},
        {"last frame cut", truncated, PA_SAMPLE_S16LE},
        {"12-bit", wav(1, 1, 48000, 12, 10), PA_SAMPLE_INVALID},
        {"mp3 in a RIFF", wav(0x55, 1, 44100, 16, 10), PA_SAMPLE_INVALID},
        {"no channels", wav(1, 0, 44100, 16, 10), PA_SAMPLE_INVALID},
        {"rate zero", wav(1, 1, 0, 16, 10), PA_SAMPLE_INVALID},
        {"no frames", wav(1, 1, 44100, 16, 0), PA_SAMPLE_INVALID},
        {"not a WAV", QByteArray("ID3\x04 an mp3 file"), PA_SAMPLE_INVALID},
        {"header only", wav(1, 1, 44100, 16, 10).left(20), PA_SAMPLE_INVALID},
    };
    for (const Case& c : cases) {
        const auto clip = PulseSystemSounds::decodeWav(c.file);
        // A refused file yields no clip; mapping that to PA_SAMPLE_INVALID lets one comparison
        // cover both accepted and refused cases.
        EXPECT_EQ(clip ? clip->format : int(PA_SAMPLE_INVALID), c.format) << c.name;
    }
    const auto cut = PulseSystemSounds::decodeWav(truncated);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->data.size(), 9 * 4);

    PulseSystemSounds sounds;
    // create refuses a path that cannot be read.
    EXPECT_FALSE(sounds.create(QStringLiteral("/nonexistent/start-4.wav")));
}

TEST_F(PulseSounds, PlaysToTheEndAndItsStreamGoes)
{
    sounds->play(*id);
    // First the clip's stream must show up on the server; then both the server's stream list and
    // activePlays must drop to zero.
    ASSERT_TRUE(test::waitUntil([&] { return !sinkInputs().isEmpty(); }, 10000))
        << "the sound reached the server";
    EXPECT_TRUE(test::waitUntil([&] { return sounds->activePlays() == 0 && sinkInputs().isEmpty(); }, 15000))
        << "the stream ends once the clip has played";
}

TEST_F(PulseSounds, SurvivesStreamsSinksAndTheServerComingAndGoing)
{
    // Another thread takes the streams, the sinks and the server's state away while this one plays.
    std::mutex serverChange; // the server's restart changes the environment pactl reads
    std::atomic<bool> churning{true};
    // Runs ten rounds. Each round kills every playing stream by the index in its first
    // tab-separated field, moves the default to a new null sink, suspends speakers, unloads the
    // new sink, resumes speakers and restores the default.
    std::thread churn([&] {
        for (int round = 0; round < 10; ++round) {
            std::lock_guard lock(serverChange);
            for (const QString& line : sinkInputs())
                test::PrivatePulseServer::pactl(
                    {QStringLiteral("kill-sink-input"), line.section(QLatin1Char('\t'), 0, 0)});
            const QString spare = test::PrivatePulseServer::pactlOutput({QStringLiteral("load-module"),
                                                                         QStringLiteral("module-null-sink"),
                                                                         QStringLiteral("sink_name=spare")})
                                      .trimmed();
            test::PrivatePulseServer::pactl({QStringLiteral("set-default-sink"), QStringLiteral("spare")});
            test::PrivatePulseServer::pactl(
                {QStringLiteral("suspend-sink"), QStringLiteral("speakers"), QStringLiteral("1")});
            // spare is empty when load-module failed, and then nothing is unloaded.
            if (!spare.isEmpty()) test::PrivatePulseServer::pactl({QStringLiteral("unload-module"), spare});
            test::PrivatePulseServer::pactl(
                {QStringLiteral("suspend-sink"), QStringLiteral("speakers"), QStringLiteral("0")});
            test::PrivatePulseServer::pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
        }
        churning = false;
    });
    int restarts = 0;
    // Plays about every 5 ms while the churn runs, letting queued Qt events on this thread run
    // between plays.
    for (int i = 0; churning; ++i) {
        sounds->play(*id);
        QCoreApplication::processEvents();
        QThread::msleep(5);
        // Every 100th play restarts the server, at most twice; holding the mutex keeps the churn's
        // pactl calls out of the restart.
        if (i % 100 == 99 && restarts < 2) {
            std::lock_guard lock(serverChange);
            ASSERT_TRUE(server.restart());
            ++restarts;
        }
    }
    churn.join();

    // Still here; and the next sound plays again, on the new server.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            // Plays on each poll until a stream appears on the restarted server; on a timeout the
            // message lists the pending plays, the sinks and the clients.
            sounds->play(*id);
            return !sinkInputs().isEmpty();
        },
        15000))
        << "plays waiting or running: " << sounds->activePlays() << "; sinks: "
        << test::PrivatePulseServer::pactlOutput(
               {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
               .toStdString()
        << "; clients: "
        << test::PrivatePulseServer::pactlOutput(
               {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("clients")})
               .toStdString();
    // Every play, including those cut off by the churn, must in the end stop counting as active.
    EXPECT_TRUE(test::waitUntil([&] { return sounds->activePlays() == 0; }, 20000));
}
