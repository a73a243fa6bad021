#include "PrivatePulseServer.h"
#include "PulseConnection.h"
#include "support/TestHelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <pulse/pulseaudio.h>

#include "support/MissingTool.h"
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarrow::ducker {
namespace {

const char* const kSink = "tarrow_test_sink";

// A playback stream of this test process itself: for the tool, a stream of its parent.
class OwnStream
{
public:
    explicit OwnStream(const char* sink)
    {
        m_loop = pa_threaded_mainloop_new();
        pa_threaded_mainloop_start(m_loop);
        pa_threaded_mainloop_lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "ducker test");
        pa_context_set_state_callback(
            m_context,
            [](pa_context*, void* l) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0);
            },
            m_loop);
        pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) &&
               pa_context_get_state(m_context) != PA_CONTEXT_READY)
            pa_threaded_mainloop_wait(m_loop);
        if (pa_context_get_state(m_context) == PA_CONTEXT_READY) {
            const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 2};
            m_stream = pa_stream_new(m_context, "chime", &spec, nullptr);
            pa_stream_set_state_callback(
                m_stream,
                [](pa_stream*, void* l) {
                    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0);
                },
                m_loop);
            pa_stream_connect_playback(m_stream, sink, nullptr, PA_STREAM_START_CORKED, nullptr, nullptr);
            while (pa_stream_get_state(m_stream) == PA_STREAM_CREATING)
                pa_threaded_mainloop_wait(m_loop);
            if (pa_stream_get_state(m_stream) == PA_STREAM_READY) m_index = pa_stream_get_index(m_stream);
        }
        pa_threaded_mainloop_unlock(m_loop);
    }
    ~OwnStream()
    {
        pa_threaded_mainloop_lock(m_loop);
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_context_unref(m_context);
        pa_threaded_mainloop_free(m_loop);
    }
    std::uint32_t index() const { return m_index; }

private:
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::uint32_t m_index = PA_INVALID_INDEX;
};

class DuckerWithPulse : public ::testing::TestWithParam<test::SoundServer>
{
protected:
    void SetUp() override
    {
        if (!test::PrivatePulseServer::available(GetParam()))
            TARROW_MISSING_TOOL() << test::soundServerName(GetParam()) << " not installed";
        ASSERT_TRUE(server.start());
        index = sinkIndex();
        ASSERT_NE(index, PA_INVALID_INDEX);
    }

    // A tool the test started through a forked parent is ended by the id its record carries.
    void TearDown() override
    {
        for (const QString& name : QDir(server.recordFolder()).entryList(QDir::Files)) {
            bool numeric = false;
            const int pid = name.toInt(&numeric);
            const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
            if (numeric && pid > 1 &&
                exe == QFileInfo(QStringLiteral(TARROW_DUCKER_PATH)).canonicalFilePath())
                kill(pid, SIGKILL);
        }
        for (auto& player : players) {
            player->kill();
            player->waitForFinished(2000);
        }
    }

    // From the server's list: PipeWire's pulse server answers a lookup of index 0 with its default
    // sink, whatever that sink's own index.
    static std::uint32_t sinkIndex()
    {
        for (const QString& line :
             test::PrivatePulseServer::pactlOutput({"list", "short", "sinks"}).split('\n'))
            if (line.section('\t', 1, 1) == QLatin1String(kSink)) return line.section('\t', 0, 0).toUInt();
        return PA_INVALID_INDEX;
    }

    // Until the stream plays on the test sink: PipeWire lists a new stream before its session
    // manager has linked it anywhere.
    bool waitUntilOnSink(std::uint32_t stream) const
    {
        return tarrow::test::waitUntil([&] {
            PulseConnection pulse;
            const auto info = pulse.stream(stream);
            return info && info->sink == index;
        });
    }

    // Another program playing on the sink; the index of its stream.
    std::uint32_t play()
    {
        auto player = std::make_unique<QProcess>();
        player->setProcessEnvironment(server.environment());
        player->start(QStringLiteral("pacat"),
                      {QStringLiteral("--playback"), QStringLiteral("--raw"),
                       QStringLiteral("--device=%1").arg(kSink), QStringLiteral("/dev/zero")});
        if (!player->waitForStarted(5000)) return PA_INVALID_INDEX;
        const pid_t pid = pid_t(player->processId());
        players.push_back(std::move(player));
        std::uint32_t found = PA_INVALID_INDEX;
        tarrow::test::waitUntil([&] {
            PulseConnection pulse;
            for (const StreamInfo& s : pulse.streams())
                if (s.pid == pid) found = s.index;
            return found != PA_INVALID_INDEX;
        });
        return found != PA_INVALID_INDEX && waitUntilOnSink(found) ? found : PA_INVALID_INDEX;
    }

    static std::optional<pa_cvolume> volume(std::uint32_t stream)
    {
        PulseConnection pulse;
        const auto info = pulse.stream(stream);
        return info ? std::optional(info->volume) : std::nullopt;
    }

    static double linear(std::uint32_t stream)
    {
        const auto v = volume(stream);
        return v ? pa_sw_volume_to_linear(pa_cvolume_max(&*v)) : -1;
    }

    static bool waitForVolume(std::uint32_t stream, double expected)
    {
        return tarrow::test::waitUntil([&] { return std::abs(linear(stream) - expected) < 0.01; }, 5000);
    }

    void startDucker(QProcess& process, double level, const QString& devices)
    {
        process.setProcessEnvironment(server.environment());
        process.start(QStringLiteral(TARROW_DUCKER_PATH),
                      {"-volume", QString::number(level), "-devices", devices});
        ASSERT_TRUE(process.waitForStarted(5000));
        ASSERT_TRUE(waitForLine(process, "Child process started with pid"));
    }

    static bool waitForLine(QProcess& process, const char* text)
    {
        QByteArray seen;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            process.waitForReadyRead(100);
            seen += process.readAllStandardError();
            if (seen.contains(text)) {
                output += seen;
                return true;
            }
        }
        output += seen;
        return false;
    }

    test::PrivatePulseServer server{GetParam()};
    std::uint32_t index = 0;
    std::vector<std::unique_ptr<QProcess>> players;
    static inline QByteArray output;
};

// Other programs' streams on the sink go down while the tool runs, also one that starts while ducked
// (at the lowered volume, which the server remembered from the same program's other stream); the
// stream of the tool's parent (the application's own sounds) keeps its volume; everything is put
// back on a stop request. An unknown device is logged with its error and the rest still count.
TEST_P(DuckerWithPulse, LowersOtherStreamsSparesTheParentAndRestoresOnSigterm)
{
    const std::uint32_t other = play();
    ASSERT_NE(other, PA_INVALID_INDEX);
    OwnStream own(kSink);
    ASSERT_NE(own.index(), PA_INVALID_INDEX);
    ASSERT_TRUE(waitUntilOnSink(own.index()));
    const pa_cvolume original = *volume(other);

    QProcess ducker;
    output.clear();
    startDucker(ducker, 0.25, QStringLiteral("4242,%1").arg(index));
    EXPECT_NEAR(linear(other), 0.25, 0.01);
    EXPECT_NEAR(linear(own.index()), 1.0, 0.01) << "the parent's own stream is spared";
    {
        PulseConnection pulse;
        const auto sink = pulse.sinkByIndex(index);
        ASSERT_TRUE(sink);
        EXPECT_NEAR(pa_sw_volume_to_linear(pa_cvolume_max(&sink->volume)), 1.0, 0.01)
            << "the sink is untouched";
    }
    EXPECT_TRUE(output.contains(QStringLiteral("Result duck(%1): 0").arg(index).toUtf8()))
        << output.toStdString();
    EXPECT_TRUE(output.contains("Result duck(4242): 5")) << output.toStdString(); // no such entity
    EXPECT_TRUE(output.contains("Volume: 0.250000"));
    EXPECT_TRUE(output.contains(QStringLiteral("Child process started with pid %1, parent pid %2")
                                    .arg(ducker.processId())
                                    .arg(getpid())
                                    .toUtf8()))
        << output.toStdString();
    EXPECT_EQ(QDir(server.recordFolder()).entryList(QDir::Files).size(), 1);

    const std::uint32_t later = play();
    ASSERT_NE(later, PA_INVALID_INDEX);
    EXPECT_TRUE(waitForVolume(later, 0.25)) << "a stream started while ducked, now at " << linear(later);

    ducker.terminate();
    ASSERT_TRUE(ducker.waitForFinished(5000));
    EXPECT_EQ(ducker.exitStatus(), QProcess::CrashExit); // ended by the signal, as before
    for (const std::uint32_t stream : {other, later}) {
        const auto now = volume(stream);
        ASSERT_TRUE(now);
        EXPECT_TRUE(pa_cvolume_equal(&*now, &original)) << "stream " << stream;
    }
    EXPECT_NEAR(linear(own.index()), 1.0, 0.01);
    EXPECT_TRUE(QDir(server.recordFolder()).entryList(QDir::Files).isEmpty());
}

// A volume the user changed while ducked is the user's: it is not "restored" over.
TEST_P(DuckerWithPulse, LeavesAVolumeTheUserChanged)
{
    const std::uint32_t stream = play();
    ASSERT_NE(stream, PA_INVALID_INDEX);
    QProcess ducker;
    startDucker(ducker, 0.25, QString::number(index));
    ASSERT_NEAR(linear(stream), 0.25, 0.01);
    pa_cvolume chosen = *volume(stream);
    pa_cvolume_set(&chosen, chosen.channels, pa_sw_volume_from_linear(0.5));
    {
        PulseConnection pulse;
        ASSERT_EQ(pulse.setStreamVolume(stream, chosen), 0);
    }
    ducker.terminate();
    ASSERT_TRUE(ducker.waitForFinished(5000));
    const auto now = volume(stream);
    ASSERT_TRUE(now);
    EXPECT_TRUE(pa_cvolume_equal(&*now, &chosen));
}

// Two tools at once (one recording's tool still running when the next starts): the stream stays
// lowered while either runs, whichever stops first, and comes back to the user's volume at the end.
TEST_P(DuckerWithPulse, OverlappingToolsKeepTheStreamLoweredAndRestoreIt)
{
    const std::uint32_t stream = play();
    ASSERT_NE(stream, PA_INVALID_INDEX);
    const pa_cvolume original = *volume(stream);
    for (const bool firstStopsFirst : {true, false}) {
        QProcess first, second;
        startDucker(first, 0.25, QString::number(index));
        startDucker(second, 0.25, QString::number(index));
        ASSERT_NEAR(linear(stream), 0.25, 0.01);
        QProcess& early = firstStopsFirst ? first : second;
        QProcess& late = firstStopsFirst ? second : first;
        early.terminate();
        ASSERT_TRUE(early.waitForFinished(5000));
        EXPECT_NEAR(linear(stream), 0.25, 0.01)
            << "still lowered while a tool runs; first stopped first: " << firstStopsFirst;
        late.terminate();
        ASSERT_TRUE(late.waitForFinished(5000));
        const auto now = volume(stream);
        ASSERT_TRUE(now);
        EXPECT_TRUE(pa_cvolume_equal(&*now, &original)) << "first stopped first: " << firstStopsFirst;
    }
}

// A new tool that starts while the previous one is still putting its volumes back (SIGTERM sent, the
// restore not yet done; held here with SIGSTOP) must not take the lowered volume for the user's: whether
// the old one finishes while the new one starts or only once the new one has lowered the stream, the
// user's volume comes back in the end.
TEST_P(DuckerWithPulse, ToolStartingWhileAnotherRestoresLeavesTheUsersVolume)
{
    const std::uint32_t stream = play();
    ASSERT_NE(stream, PA_INVALID_INDEX);
    const pa_cvolume original = *volume(stream);
    for (const bool oldFinishesFirst : {true, false}) {
        QProcess first;
        startDucker(first, 0.25, QString::number(index));
        ASSERT_NEAR(linear(stream), 0.25, 0.01);
        const pid_t firstPid = pid_t(first.processId());
        kill(firstPid, SIGSTOP);
        first.terminate();
        auto finishFirst = [&] {
            kill(firstPid, SIGCONT);
            return first.waitForFinished(5000);
        };

        QProcess second;
        second.setProcessEnvironment(server.environment());
        second.start(QStringLiteral(TARROW_DUCKER_PATH),
                     {"-volume", "0.5", "-devices", QString::number(index)});
        ASSERT_TRUE(second.waitForStarted(5000));
        if (oldFinishesFirst) {
            ASSERT_TRUE(finishFirst());
        }
        ASSERT_TRUE(waitForLine(second, "Child process started with pid")) << oldFinishesFirst;
        EXPECT_LE(linear(stream), oldFinishesFirst ? 0.51 : 0.26) << oldFinishesFirst;
        if (!oldFinishesFirst) {
            ASSERT_TRUE(finishFirst());
        }

        second.terminate();
        ASSERT_TRUE(second.waitForFinished(5000));
        const auto now = volume(stream);
        ASSERT_TRUE(now);
        EXPECT_TRUE(pa_cvolume_equal(&*now, &original)) << "old tool finished first: " << oldFinishesFirst;
        PulseConnection pulse;
        ASSERT_EQ(pulse.setStreamVolume(stream, original), 0);
    }
}

// Starts the tool from a parent process of its own (forked here) that then only waits. The tool's
// standard error goes to logPath, or with an empty path into a pipe that only the parent reads, as
// when the application reads its child's output.
pid_t startThroughParent(const QByteArray& logPath, std::uint32_t index)
{
    const QByteArray devices = QByteArray::number(index);
    const char* const argv[] = {TARROW_DUCKER_PATH, "-volume",           "0.1",
                                "-devices",         devices.constData(), nullptr};
    const pid_t parent = fork();
    if (parent != 0) return parent;
    int out[2] = {-1, -1};
    if (logPath.isEmpty() ? pipe(out) != 0
                          : (out[1] = open(logPath.constData(), O_WRONLY | O_CREAT, 0600)) < 0)
        _exit(127);
    if (fork() == 0) {
        dup2(out[1], 2);
        if (out[0] >= 0) close(out[0]);
        signal(SIGPIPE, SIG_DFL); // as a desktop application leaves it, not as this test process has it
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    close(out[1]);
    execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    _exit(0);
}

// When the parent goes away the tool restores and exits with 0 within about a second, also when its
// standard error went away with the parent.
TEST_P(DuckerWithPulse, RestoresWhenItsParentDies)
{
    const std::uint32_t stream = play();
    ASSERT_NE(stream, PA_INVALID_INDEX);
    for (const bool toPipe : {false, true}) {
        const QByteArray log = toPipe ? QByteArray() : server.path("ducker.log").toUtf8();
        const pid_t parent = startThroughParent(log, index);
        ASSERT_GT(parent, 0);
        const bool ducked = waitForVolume(stream, 0.1);
        kill(parent, SIGKILL);
        waitpid(parent, nullptr, 0);
        ASSERT_TRUE(ducked) << "pipe " << toPipe;
        ASSERT_TRUE(waitForVolume(stream, 1.0)) << "pipe " << toPipe;
        if (toPipe) continue;
        QFile file(QString::fromUtf8(log));
        EXPECT_TRUE(tarrow::test::waitUntil(
            [&] {
                file.close();
                return file.open(QIODevice::ReadOnly) &&
                       file.readAll().contains(
                           QStringLiteral("Parent process %1 died, exiting child").arg(parent).toUtf8());
            },
            3000));
    }
}

// After a kill -9 the next start finds the record and puts the volume back before ducking again.
TEST_P(DuckerWithPulse, LaterStartRestoresAfterKill)
{
    const std::uint32_t stream = play();
    ASSERT_NE(stream, PA_INVALID_INDEX);
    const pa_cvolume original = *volume(stream);
    QProcess first;
    startDucker(first, 0.3, QString::number(index));
    EXPECT_NEAR(linear(stream), 0.3, 0.01);
    const QString record = server.recordFolder() + QLatin1Char('/') + QString::number(first.processId());
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_NEAR(linear(stream), 0.3, 0.01);
    ASSERT_TRUE(QFile::exists(record));

    QProcess second;
    startDucker(second, 0.5, QStringLiteral("4242"));
    const auto now = volume(stream);
    ASSERT_TRUE(now);
    EXPECT_TRUE(pa_cvolume_equal(&*now, &original));
    EXPECT_FALSE(QFile::exists(record));
    second.terminate();
    second.waitForFinished(5000);
}

// A record left by a killed tool whose process id now belongs to another program is still a leftover:
// the next start puts the volume back.
TEST_P(DuckerWithPulse, RecordOfAReusedProcessIdIsRecovered)
{
    const std::uint32_t stream = play();
    ASSERT_NE(stream, PA_INVALID_INDEX);
    const pa_cvolume original = *volume(stream);
    QProcess first;
    startDucker(first, 0.3, QString::number(index));
    const QString folder = server.recordFolder() + QLatin1Char('/');
    const QString record = folder + QString::number(first.processId());
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));
    ASSERT_TRUE(QFile::rename(record, folder + QString::number(getpid())));

    QProcess second;
    startDucker(second, 0.5, QStringLiteral("4242"));
    const auto now = volume(stream);
    ASSERT_TRUE(now);
    EXPECT_TRUE(pa_cvolume_equal(&*now, &original));
    EXPECT_FALSE(QFile::exists(folder + QString::number(getpid())));
    second.terminate();
    second.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(Servers, DuckerWithPulse,
                         testing::Values(test::SoundServer::PulseAudio, test::SoundServer::PipeWire),
                         test::soundServerTestName);

} // namespace
} // namespace tarrow::ducker
