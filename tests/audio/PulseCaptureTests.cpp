// Recording through the real backend and recorder from a private sound server (PulseAudio, and
// PipeWire with its pulse server) of each kind of source, on a machine loaded as by a parallel
// compile: short holds, also on a source that delivers its first audio late, and a chosen
// microphone that goes away mid-recording.
#include "ForwardingAudioHardware.h"
#include "audio/capture/AudioServerPool.h"
#include "audio/devices/IdentifiableAudioDevice.h"
#include "audio/recording/OpusRecorder2.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "support/MachineLoad.h"
#include "support/MissingTool.h"
#include "support/PipeFeeder.h"
#include "support/PrivatePulseServer.h"
#include "support/TestHelpers.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarrow;

namespace {

constexpr double kTone = 440.0;

QByteArray toneBytes(int rate, double seconds)
{
    QByteArray bytes(int(rate * seconds) * int(sizeof(float)), Qt::Uninitialized);
    auto* samples = reinterpret_cast<float*>(bytes.data());
    for (int i = 0; i < int(rate * seconds); ++i)
        samples[i] = float(0.5 * std::sin(2 * M_PI * kTone * i / rate));
    return bytes;
}

// Plays a 440 Hz tone into a sink at its own pace, as a microphone would deliver it.
class Player
{
public:
    Player(const QString& dir, const QString& sink, int rate)
    {
        const QString file = dir + QStringLiteral("/tone-%1.raw").arg(sink);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) return;
        out.write(toneBytes(rate, 60));
        out.close();
        m_process.start(QStringLiteral("pacat"),
                        {QStringLiteral("--playback"), QStringLiteral("--raw"),
                         QStringLiteral("--latency-msec=20"), QStringLiteral("--device=") + sink,
                         QStringLiteral("--format=float32le"), QStringLiteral("--rate=%1").arg(rate),
                         QStringLiteral("--channels=1"), file});
        m_process.waitForStarted(5000);
    }
    // Until the server plays into the sink: before that its monitor has nothing to hand out.
    bool waitUntilPlaying(const QString& sink, int ms)
    {
        return test::waitUntil(
            [&] {
                QProcess pactl;
                pactl.start(QStringLiteral("pactl"),
                            {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
                pactl.waitForFinished(2000);
                for (const QByteArray& line : pactl.readAllStandardOutput().split('\n'))
                    if (line.contains(sink.toUtf8()) && line.contains("RUNNING")) return true;
                return false;
            },
            ms);
    }
    ~Player()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }

private:
    QProcess m_process;
};

// What the recorder handed to its raw tap: duration and pitch of everything captured.
struct Heard
{
    std::mutex mutex;
    double seconds = 0;
    std::chrono::steady_clock::time_point first; // when the first audio reached the recorder
    // The tone's periods, from one upward crossing to the next. A crossing counts once the wave
    // has been well below zero since the last one, so the faint ringing of the server's
    // resampler where a test player ran dry on a loaded machine makes none.
    std::vector<double> periods;
    bool armed = false;
    double lastCrossing = -1; // in seconds of audio heard
    float last = 0;

    // Shares the record with the tap: a recorder torn down late still writes into a live one.
    static OpusRecorder::RawAudioTap tap(const std::shared_ptr<Heard>& heard)
    {
        return [heard](const AudioBuffer& buffer) {
            auto& self = *heard;
            std::lock_guard lock(self.mutex);
            if (self.seconds == 0) self.first = std::chrono::steady_clock::now();
            const int channels = std::max(1, buffer.format.channels);
            const double rate = buffer.format.sampleRate;
            for (size_t i = 0; i < buffer.frames(); ++i) {
                const float x = buffer.samples[i * size_t(channels)];
                if (x < -0.05f) self.armed = true;
                if (self.armed && self.last < 0 && x >= 0) {
                    const double at = self.seconds + (double(i) - double(x) / double(x - self.last)) / rate;
                    if (self.lastCrossing >= 0) self.periods.push_back(at - self.lastCrossing);
                    self.lastCrossing = at;
                    self.armed = false;
                }
                self.last = x;
            }
            self.seconds += double(buffer.frames()) / rate;
        };
    }
    // From the median period: a hole or a jump where a test player ran dry bends a period or two,
    // while a wrong rate would bend them all.
    double pitch()
    {
        std::lock_guard lock(mutex);
        if (periods.empty()) return 0;
        std::vector<double> sorted = periods;
        std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
        const double median = sorted[sorted.size() / 2];
        return median > 0 ? 1.0 / median : 0;
    }
};

// One command on the server's command-line socket.
bool serverCommand(const QString& socketPath, const QString& command)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = socketPath.toLocal8Bit();
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    const QByteArray line = command.toUtf8() + "\n";
    sent = sent && ::write(fd, line.constData(), size_t(line.size())) == line.size();
    // The server answers and keeps the line open: read its answer for a moment, then hang up.
    pollfd readable{fd, POLLIN, 0};
    char reply[256];
    while (sent && ::poll(&readable, 1, 500) > 0 && ::read(fd, reply, sizeof(reply)) > 0) {
    }
    ::close(fd);
    return sent;
}

class PulseCapture : public ::testing::TestWithParam<test::SoundServer>
{
protected:
    bool pipeWire() const { return GetParam() == test::SoundServer::PipeWire; }
    bool startServer(const QString& modules,
                     test::PrivatePulseServer::Export exported = test::PrivatePulseServer::Export::ServerOnly)
    {
        if (!test::PrivatePulseServer::available(GetParam())) return false;
        server = std::make_unique<test::PrivatePulseServer>(modules, exported, GetParam());
        if (!server->start()) return false;
        return test::waitUntil([&] {
            hardware = std::make_unique<PulseAudioHardware>();
            return hardware->isConnected();
        });
    }
    void makeRecorder(std::optional<IdentifiableAudioDevice> input)
    {
        recorder = std::make_unique<OpusRecorder2>(
            OpusRecorder2::Dependencies{*hardware, [input] { return input; }, [] { return false; }, {}},
            std::make_unique<OpusRecorder>(), clock);
    }
    static void spin(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void TearDown() override
    {
        recorder.reset();
        audioServerPool().waitForDone(5000);
        hardware.reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<test::PrivatePulseServer> server;
    std::unique_ptr<PulseAudioHardware> hardware;
    SystemClock clock;
    std::unique_ptr<OpusRecorder2> recorder;
};

} // namespace

// A one-second hold records what was held on every kind of source, also on a loaded machine: the
// first fragment can arrive with the stream's creation, what the server sent before the stop is
// read before the stream goes, and a source that delivers its first audio late (a remapped
// monitor, right after the server's start) is waited for up to the release.
TEST_P(PulseCapture, OneSecondHoldsRecordOnEveryKindOfSource)
{
    const QString fifo = dir.filePath(QStringLiteral("mic.fifo"));
    struct Kind
    {
        const char* name;
        QString modules;
    };
    const Kind kinds[] = {
        {"sine", QStringLiteral("load-module module-sine-source source_name=mic rate=48000 frequency=440\n")},
        {"pipe",
         QStringLiteral("load-module module-pipe-source source_name=mic file=%1 format=float32le rate=48000 "
                        "channels=1\n")
             .arg(fifo)},
        {"monitor",
         QStringLiteral("load-module module-null-sink sink_name=feed rate=48000 channels=1\n"
                        "load-module module-remap-source master=feed.monitor source_name=mic channels=1\n")},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        if (pipeWire() && QByteArray(kind.name) == "sine") continue; // its pulse server has no sine source
        if (!startServer(kind.modules + QStringLiteral("set-default-source mic\n"))) {
            TARROW_MISSING_TOOL() << "no " << test::soundServerName(GetParam());
        }
        std::unique_ptr<test::PipeFeeder> feeder;
        std::unique_ptr<Player> player;
        if (QByteArray(kind.name) == "pipe") feeder = std::make_unique<test::PipeFeeder>(fifo, 48000);
        if (QByteArray(kind.name) == "monitor")
            player = std::make_unique<Player>(dir.path(), QStringLiteral("feed"), 48000);
        if (player) {
            ASSERT_TRUE(player->waitUntilPlaying(QStringLiteral("feed"), 10000)) << "pacat never played";
        }
        makeRecorder(IdentifiableAudioDevice::defaultInput());
        spin(300);

        test::MachineLoad load;
        int failed = 0;
        for (int i = 0; i < 10; ++i) {
            auto heard = std::make_shared<Heard>();
            std::optional<bool> started;
            qint64 startedAfterMs = -1;
            QElapsedTimer held;
            held.start();
            recorder->startRecording(
                dir.filePath(QStringLiteral("%1-%2.opus").arg(kind.name).arg(i)), {},
                [&](bool ok) {
                    started = ok;
                    startedAfterMs = held.elapsed();
                },
                Heard::tap(heard));
            spin(1000);
            const double releasedSeconds = held.elapsed() / 1000.0;
            // The key release's way: a start still under way is waited for, not failed.
            const auto result = QCoro::waitFor(recorder->finishRecording());
            if (!result.success) {
                ++failed;
                ADD_FAILURE() << "hold " << i << ": " << result.error.toStdString() << " (started "
                              << (started ? int(*started) : -1) << " after " << startedAfterMs << " ms)";
                continue;
            }
            // Everything from the capture's start up to the release: a late first audio is waited
            // for, not cut off at the release. A pipe may also hand over what its buffer held
            // before the stream began; a paced source hands over little past the release (the
            // sine source renders ahead of time).
            const double running = releasedSeconds - std::max<qint64>(startedAfterMs, 0) / 1000.0;
            EXPECT_GT(heard->seconds, running - 0.15)
                << "hold " << i << ": capture reported running " << startedAfterMs << " ms after the press";
            if (QByteArray(kind.name) != "sine") {
                EXPECT_LT(heard->seconds, releasedSeconds + 0.4) << "hold " << i;
            }
        }
        EXPECT_EQ(failed, 0);
        feeder.reset();
        player.reset();
        recorder.reset();
        audioServerPool().waitForDone(5000);
        hardware.reset();
        server.reset();
    }
}

// The chosen microphone goes away mid-recording: the recording goes on from the system default,
// its timeline true and its tone at its pitch, whether the server moves the stream or ends it.
TEST_P(PulseCapture, ChosenMicrophoneThatGoesAwayGivesWayToTheDefault)
{
    const char* const ways[] = {"unplugged", "stream ended"};
    const QString cliSocket = dir.filePath(QStringLiteral("cli"));
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        // The server's command line, which ends one stream, is PulseAudio's own.
        if (pipeWire() && QByteArray(way) == "stream ended") continue;
        if (!startServer(
                QStringLiteral("load-module module-null-sink sink_name=micfeed rate=44100 channels=1\n"
                               "load-module module-null-sink sink_name=roomfeed rate=48000 channels=1\n"
                               "load-module module-remap-source master=roomfeed.monitor source_name=room "
                               "channels=1\n"
                               "set-default-source room\n") +
                // the command line ends a stream as the server does when its device goes
                (pipeWire() ? QString()
                            : QStringLiteral("load-module module-cli-protocol-unix socket=") + cliSocket +
                                  QStringLiteral("\n"))))
            TARROW_MISSING_TOOL() << "no " << test::soundServerName(GetParam());
        const QString module = test::PrivatePulseServer::pactlOutput(
                                   {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                    QStringLiteral("master=micfeed.monitor"),
                                    QStringLiteral("source_name=usbmic"), QStringLiteral("channels=1")})
                                   .trimmed();
        ASSERT_FALSE(module.isEmpty());
        Player mic(dir.path(), QStringLiteral("micfeed"), 44100);
        Player room(dir.path(), QStringLiteral("roomfeed"), 48000);
        ASSERT_TRUE(
            test::waitUntil([&] { return hardware->deviceForUID(QStringLiteral("usbmic")).has_value(); }));
        makeRecorder(IdentifiableAudioDevice::fromUID(QStringLiteral("usbmic")));
        spin(300);

        LogCapture log;
        auto heard = std::make_shared<Heard>();
        std::optional<bool> started;
        recorder->startRecording(
            dir.filePath(QStringLiteral("moved.opus")), {}, [&](bool ok) { started = ok; },
            Heard::tap(heard));
        ASSERT_TRUE(test::waitUntil([&] { return started.has_value(); }));
        ASSERT_TRUE(*started);
        QElapsedTimer held;
        held.start();
        spin(1500);
        if (QByteArray(way) == "unplugged") {
            ASSERT_EQ(test::PrivatePulseServer::pactl({QStringLiteral("unload-module"), module}), 0);
        } else {
            const QString usbmic = QString::number(*hardware->deviceForUID(QStringLiteral("usbmic")));
            QString output;
            for (const QString& line :
                 test::PrivatePulseServer::pactlOutput({"list", "short", "source-outputs"}).split('\n'))
                if (line.section('\t', 1, 1) == usbmic) output = line.section('\t', 0, 0);
            ASSERT_FALSE(output.isEmpty());
            ASSERT_TRUE(serverCommand(cliSocket, QStringLiteral("kill-source-output ") + output));
        }
        spin(1500);
        const auto result = recorder->stopRecording();
        // From the first audio on (these sources start late): the first poll brings up to a tick
        // of audio captured before it.
        const double heldSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - heard->first).count();
        ASSERT_TRUE(result.success) << result.error.toStdString();
        if (QByteArray(way) == "unplugged") {
            // The server moved the stream and converts the default's audio: nothing lost, no shift.
            EXPECT_NEAR(heard->seconds, heldSeconds, 0.35) << "held " << heldSeconds;
            EXPECT_NEAR(heard->pitch(), kTone, 8.0);
        } else {
            // The capture is rebuilt: only the new stream's start is missing (these test sources
            // take a while to deliver), the recording goes on well past the end of the old stream.
            EXPECT_GT(heard->seconds, heldSeconds - 1.0) << "held " << heldSeconds;
            EXPECT_TRUE(log.contains(QStringLiteral("rebuilding it")));
        }
        EXPECT_FALSE(log.lines().filter(QStringLiteral("audio server")).isEmpty()) << "the change is logged";
        recorder.reset();
        audioServerPool().waitForDone(5000);
        hardware.reset();
        server.reset();
    }
}

namespace {

// The real backend, with a start that reaches its caller late (as on a loaded machine): the
// stream runs and fills the ring for `delayMs` before startDevice returns.
class SlowStart final : public test::ForwardingAudioHardware
{
public:
    SlowStart(AudioHardware& inner, int delayMs) : ForwardingAudioHardware(inner), m_delayMs(delayMs) {}
    AudioStatus startDevice(AudioDeviceID d, AudioIOProcID id) override
    {
        const AudioStatus status = m_inner.startDevice(d, id);
        std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
        return status;
    }

private:
    int m_delayMs;
};

} // namespace

// A release that comes before the start has reported (a very quick press, or a slow start) keeps
// what the stream had already captured: the stop waits for the start, then takes the ring's audio.
// So does the blocking stop the recorder's destructor makes.
TEST_P(PulseCapture, ReleaseBeforeTheStartReportsKeepsTheAudio)
{
    const QString fifo = dir.filePath(QStringLiteral("mic.fifo"));
    if (!startServer(QStringLiteral("load-module module-pipe-source source_name=mic file=%1 format=float32le "
                                    "rate=48000 channels=1\nset-default-source mic\n")
                         .arg(fifo)))
        TARROW_MISSING_TOOL() << "no " << test::soundServerName(GetParam());
    test::PipeFeeder feeder(fifo, 48000);
    constexpr int kStartMs = 400;
    SlowStart slow(*hardware, kStartMs);
    const std::function<OpusRecorder2::StopResult(OpusRecorder2&)> stops[] = {
        [](OpusRecorder2& r) { return test::runTask(r.finishRecording()); },
        [](OpusRecorder2& r) { return r.stopRecording(); },
    };
    // The blocking stop waits only for a stream that exists: its hold lets the device lookup end.
    const struct
    {
        bool blocking;
        int holdMs;
    } cases[] = {{false, 0}, {false, 150}, {true, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hold " << c.holdMs << (c.blocking ? ", blocking stop" : ""));
        OpusRecorder2 quick(
            {slow, [] { return IdentifiableAudioDevice::defaultInput(); }, [] { return false; }, {}},
            std::make_unique<OpusRecorder>(), clock);
        auto heard = std::make_shared<Heard>();
        std::optional<bool> started;
        const QString file = dir.filePath(QStringLiteral("quick-%1-%2.opus").arg(c.holdMs).arg(c.blocking));
        quick.startRecording(
            file, {}, [&](bool ok) { started = ok; }, Heard::tap(heard));
        spin(c.holdMs);
        ASSERT_FALSE(started.has_value()) << "the release comes before the start has reported";
        const auto result = stops[c.blocking](quick);
        EXPECT_TRUE(started.value_or(false));
        EXPECT_TRUE(result.success) << result.error.toStdString();
        // The stream ran for the start's delay before it reported: that audio is in the recording.
        EXPECT_GT(heard->seconds, kStartMs / 2000.0);
        EXPECT_TRUE(QFileInfo(file).size() > 0);
    }
    audioServerPool().waitForDone(5000);
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseCapture,
                         testing::Values(test::SoundServer::PulseAudio, test::SoundServer::PipeWire),
                         test::soundServerTestName);
