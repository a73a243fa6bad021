#include "audio/ducking/PrivateDucker.h"
#include "platform/audio/PrivatePulseServer.h"
#include "platform/audio/linux/PulseAudioHardware.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {
// The first channel's volume of a sink in percent, or -1.
int sinkVolume(const QString& sink)
{
    const QString out = test::PrivatePulseServer::pactlOutput({QStringLiteral("get-sink-volume"), sink});
    const auto match = QRegularExpression(QStringLiteral("(\\d+)%")).match(out);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}
} // namespace

// With the real tool: the sinks go down while it runs, and come back when the launcher is dropped,
// because it ends the tool with SIGTERM instead of killing it.
TEST(DuckerWithPulseAudio, LowersSinksUntilTheLauncherIsDropped)
{
    const QString tool = QStringLiteral(TARROW_DUCKER_PATH);
    if (!test::PrivatePulseServer::available() || !QFileInfo(tool).isExecutable())
        GTEST_SKIP() << "needs pulseaudio and the ducker tool";
    test::TonePulseServer server;
    ASSERT_TRUE(server.ready());
    std::unique_ptr<PulseAudioHardware> hardware;
    ASSERT_TRUE(test::waitUntil([&] {
        hardware = std::make_unique<PulseAudioHardware>();
        return hardware->isConnected();
    }));
    ASSERT_EQ(sinkVolume(QStringLiteral("quiet")), 100);
    {
        PrivateDucker ducker(*hardware, tool);
        ducker.start();
        ASSERT_TRUE(ducker.isRunning());
        EXPECT_TRUE(test::waitUntil([] { return sinkVolume(QStringLiteral("quiet")) < 50; }, 5000));
    }
    EXPECT_TRUE(test::waitUntil([] { return sinkVolume(QStringLiteral("quiet")) == 100; }, 5000))
        << "volume now " << sinkVolume(QStringLiteral("quiet"));
}
