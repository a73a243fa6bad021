// The launcher with the real tool against a private sound server, PulseAudio and PipeWire.
#include "audio/ducking/PrivateDucker.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "support/PrivatePulseServer.h"

#include "support/MissingTool.h"
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

// The first channel's volume in percent of the playback stream on `sink`, or -1.
int streamVolume(const QString& sink)
{
    QString index;
    for (const QString& line : test::PrivatePulseServer::pactlOutput({"list", "short", "sinks"}).split('\n'))
        if (line.section('\t', 1, 1) == sink) index = line.section('\t', 0, 0);
    if (index.isEmpty()) return -1;
    const QString out =
        test::PrivatePulseServer::pactlOutput({QStringLiteral("list"), QStringLiteral("sink-inputs")});
    for (const QString& block : out.split(QStringLiteral("Sink Input #"), Qt::SkipEmptyParts)) {
        if (!QRegularExpression(QStringLiteral("\\n\\s*Sink: %1\\n").arg(index)).match(block).hasMatch())
            continue;
        const auto match = QRegularExpression(QStringLiteral("Volume:[^\\n]*?(\\d+)%")).match(block);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
    return -1;
}

// Another program playing into a sink.
class Player
{
public:
    Player(const test::PrivatePulseServer& server, const QString& sink)
    {
        m_process.setProcessEnvironment(server.environment());
        m_process.start(QStringLiteral("pacat"),
                        {QStringLiteral("--playback"), QStringLiteral("--raw"),
                         QStringLiteral("--device=") + sink, QStringLiteral("/dev/zero")});
        m_process.waitForStarted(5000);
    }
    ~Player()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }

private:
    QProcess m_process;
};

class DuckerWithServer : public ::testing::TestWithParam<test::SoundServer>
{
protected:
    void SetUp() override
    {
        if (!test::PrivatePulseServer::available(GetParam()) || !QFileInfo(tool).isExecutable())
            TARROW_MISSING_TOOL() << "needs " << test::soundServerName(GetParam()) << " and the ducker tool";
        // "cable" is a virtual cable: what plays into it is the microphone "cablemic".
        server = std::make_unique<test::PrivatePulseServer>(
            QStringLiteral("load-module module-null-sink sink_name=quiet\n"
                           "load-module module-null-sink sink_name=cable rate=48000 channels=1\n"
                           "load-module module-remap-source master=cable.monitor source_name=cablemic "
                           "channels=1\n"),
            test::PrivatePulseServer::Export::ServerOnly, GetParam());
        ASSERT_TRUE(server->start());
        ASSERT_TRUE(test::waitUntil([&] {
            hardware = std::make_unique<PulseAudioHardware>();
            return hardware->isConnected();
        }));
    }

    const QString tool = QStringLiteral(TARROW_DUCKER_PATH);
    std::unique_ptr<test::PrivatePulseServer> server;
    std::unique_ptr<PulseAudioHardware> hardware;
};

} // namespace

// With the real tool: another program's stream goes down while it runs, and comes back when the
// launcher is dropped, because it ends the tool with SIGTERM instead of killing it.
TEST_P(DuckerWithServer, LowersStreamsUntilTheLauncherIsDropped)
{
    Player player(*server, QStringLiteral("quiet"));
    ASSERT_TRUE(test::waitUntil([] { return streamVolume(QStringLiteral("quiet")) == 100; }, 5000));
    {
        PrivateDucker ducker(*hardware, tool);
        ducker.start();
        ASSERT_TRUE(ducker.isRunning());
        EXPECT_TRUE(test::waitUntil([] { return streamVolume(QStringLiteral("quiet")) < 50; }, 5000));
    }
    EXPECT_TRUE(test::waitUntil([] { return streamVolume(QStringLiteral("quiet")) == 100; }, 5000))
        << "volume now " << streamVolume(QStringLiteral("quiet"));
}

// The microphone records a virtual cable: what plays into the cable is the dictated audio and
// keeps its volume, while the other outputs go down.
TEST_P(DuckerWithServer, SparesTheOutputTheMicrophoneRecords)
{
    const std::optional<AudioDeviceID> mic = hardware->deviceForUID(QStringLiteral("cablemic"));
    ASSERT_TRUE(mic);
    Player other(*server, QStringLiteral("quiet"));
    Player dictated(*server, QStringLiteral("cable"));
    ASSERT_TRUE(test::waitUntil(
        [] {
            return streamVolume(QStringLiteral("quiet")) == 100 &&
                   streamVolume(QStringLiteral("cable")) == 100;
        },
        5000));
    PrivateDucker ducker(*hardware, tool, mic);
    ducker.start();
    ASSERT_TRUE(test::waitUntil([] { return streamVolume(QStringLiteral("quiet")) < 50; }, 5000));
    EXPECT_EQ(streamVolume(QStringLiteral("cable")), 100);
}

INSTANTIATE_TEST_SUITE_P(Servers, DuckerWithServer,
                         testing::Values(test::SoundServer::PulseAudio, test::SoundServer::PipeWire),
                         test::soundServerTestName);
