#include "PrivatePulseServer.h"
#include "PulseConnection.h"
#include "support/TestHelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarrow::ducker {
namespace {

const char* const kSink = "tarrow_test_sink";

class DuckerWithPulse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::PrivatePulseServer::available()) GTEST_SKIP() << "pulseaudio not installed";
        ASSERT_TRUE(server.start());
        PulseConnection pulse;
        const auto sink = pulse.sinkByName(kSink);
        ASSERT_TRUE(sink);
        original = sink->volume;
        index = sinkIndex();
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
    }

    static std::uint32_t sinkIndex()
    {
        PulseConnection pulse;
        for (std::uint32_t i = 0; i < 64; ++i)
            if (auto s = pulse.sinkByIndex(i); s && s->name == kSink) return i;
        return PA_INVALID_INDEX;
    }

    static pa_cvolume volume()
    {
        PulseConnection pulse;
        const auto sink = pulse.sinkByName(kSink);
        return sink ? sink->volume : pa_cvolume{};
    }

    static double linear()
    {
        const pa_cvolume v = volume();
        return pa_sw_volume_to_linear(pa_cvolume_max(&v));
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

    static bool waitForVolume(double expected)
    {
        return tarrow::test::waitUntil([&] { return std::abs(linear() - expected) < 0.01; }, 5000);
    }

    test::PrivatePulseServer server;
    pa_cvolume original{};
    std::uint32_t index = 0;
    static inline QByteArray output;
};

// Lowered while running, put back on a stop request; an unknown device is logged with its error and
// the rest are still lowered.
TEST_F(DuckerWithPulse, LowersTheSinkAndRestoresItOnSigterm)
{
    QProcess ducker;
    output.clear();
    startDucker(ducker, 0.25, QStringLiteral("4242,%1").arg(index));
    EXPECT_NEAR(linear(), 0.25, 0.01);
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

    ducker.terminate();
    ASSERT_TRUE(ducker.waitForFinished(5000));
    EXPECT_EQ(ducker.exitStatus(), QProcess::CrashExit); // ended by the signal, as before
    const pa_cvolume now = volume();
    EXPECT_TRUE(pa_cvolume_equal(&now, &original));
    EXPECT_TRUE(QDir(server.recordFolder()).entryList(QDir::Files).isEmpty());
}

// A volume the user changed while ducked is the user's: it is not "restored" over.
TEST_F(DuckerWithPulse, LeavesAVolumeTheUserChanged)
{
    QProcess ducker;
    startDucker(ducker, 0.25, QString::number(index));
    pa_cvolume chosen;
    pa_cvolume_set(&chosen, original.channels, pa_sw_volume_from_linear(0.5));
    {
        PulseConnection pulse;
        ASSERT_EQ(pulse.setSinkVolume(kSink, chosen), 0);
    }
    ducker.terminate();
    ASSERT_TRUE(ducker.waitForFinished(5000));
    const pa_cvolume now = volume();
    EXPECT_TRUE(pa_cvolume_equal(&now, &chosen));
}

// A new tool that starts while the previous one is still putting its volumes back (SIGTERM sent, the
// restore not yet done; held here with SIGSTOP) must not take the lowered volume for the user's: whether
// the old one finishes while the new one starts or only once the new one has lowered the sink, the
// user's volume comes back in the end.
TEST_F(DuckerWithPulse, OverlappingToolsLeaveTheUsersVolume)
{
    for (const bool oldFinishesFirst : {true, false}) {
        QProcess first;
        startDucker(first, 0.25, QString::number(index));
        ASSERT_NEAR(linear(), 0.25, 0.01);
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
        if (oldFinishesFirst) ASSERT_TRUE(finishFirst());
        ASSERT_TRUE(waitForLine(second, "Child process started with pid")) << oldFinishesFirst;
        EXPECT_LE(linear(), oldFinishesFirst ? 0.51 : 0.26) << oldFinishesFirst;
        if (!oldFinishesFirst) ASSERT_TRUE(finishFirst());

        second.terminate();
        ASSERT_TRUE(second.waitForFinished(5000));
        const pa_cvolume now = volume();
        EXPECT_TRUE(pa_cvolume_equal(&now, &original)) << "old tool finished first: " << oldFinishesFirst;
        PulseConnection pulse;
        ASSERT_EQ(pulse.setSinkVolume(kSink, original), 0);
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
TEST_F(DuckerWithPulse, RestoresWhenItsParentDies)
{
    for (const bool toPipe : {false, true}) {
        const QByteArray log = toPipe ? QByteArray() : server.path("ducker.log").toUtf8();
        const pid_t parent = startThroughParent(log, index);
        ASSERT_GT(parent, 0);
        const bool ducked = waitForVolume(0.1);
        kill(parent, SIGKILL);
        waitpid(parent, nullptr, 0);
        ASSERT_TRUE(ducked) << "pipe " << toPipe;
        ASSERT_TRUE(waitForVolume(1.0)) << "pipe " << toPipe;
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
TEST_F(DuckerWithPulse, LaterStartRestoresAfterKill)
{
    QProcess first;
    startDucker(first, 0.3, QString::number(index));
    EXPECT_NEAR(linear(), 0.3, 0.01);
    const QString record = server.recordFolder() + QLatin1Char('/') + QString::number(first.processId());
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_NEAR(linear(), 0.3, 0.01);
    ASSERT_TRUE(QFile::exists(record));

    QProcess second;
    startDucker(second, 0.5, QStringLiteral("4242"));
    const pa_cvolume now = volume();
    EXPECT_TRUE(pa_cvolume_equal(&now, &original));
    EXPECT_FALSE(QFile::exists(record));
    second.terminate();
    second.waitForFinished(5000);
}

// A record left by a killed tool whose process id now belongs to another program is still a leftover:
// the next start puts the volume back.
TEST_F(DuckerWithPulse, RecordOfAReusedProcessIdIsRecovered)
{
    QProcess first;
    startDucker(first, 0.3, QString::number(index));
    const QString folder = server.recordFolder() + QLatin1Char('/');
    const QString record = folder + QString::number(first.processId());
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));
    ASSERT_TRUE(QFile::rename(record, folder + QString::number(getpid())));

    QProcess second;
    startDucker(second, 0.5, QStringLiteral("4242"));
    const pa_cvolume now = volume();
    EXPECT_TRUE(pa_cvolume_equal(&now, &original));
    EXPECT_FALSE(QFile::exists(folder + QString::number(getpid())));
    second.terminate();
    second.waitForFinished(5000);
}

} // namespace
} // namespace tarrow::ducker
