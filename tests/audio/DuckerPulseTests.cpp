#include "audio/ducking/PrivateDucker.h"
#include "platform/audio/PrivatePulseServer.h"
#include "platform/audio/linux/PulseAudioHardware.h"

#include "support/MissingTool.h"
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {
// The first channel's volume in percent of the one playback stream of the test, or -1.
int streamVolume()
{
    const QString out =
        test::PrivatePulseServer::pactlOutput({QStringLiteral("list"), QStringLiteral("sink-inputs")});
    const auto match = QRegularExpression(QStringLiteral("Volume:[^\\n]*?(\\d+)%")).match(out);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}
} // namespace

// With the real tool: another program's stream goes down while it runs, and comes back when the
// launcher is dropped, because it ends the tool with SIGTERM instead of killing it.
TEST(DuckerWithPulseAudio, LowersStreamsUntilTheLauncherIsDropped)
{
    const QString tool = QStringLiteral(TARROW_DUCKER_PATH);
    if (!test::PrivatePulseServer::available() || !QFileInfo(tool).isExecutable())
        TARROW_MISSING_TOOL() << "needs pulseaudio and the ducker tool";
    test::TonePulseServer server;
    ASSERT_TRUE(server.ready());
    std::unique_ptr<PulseAudioHardware> hardware;
    ASSERT_TRUE(test::waitUntil([&] {
        hardware = std::make_unique<PulseAudioHardware>();
        return hardware->isConnected();
    }));
    QProcess player;
    player.setProcessEnvironment(server.environment());
    player.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"),
                                           QStringLiteral("--device=quiet"), QStringLiteral("/dev/zero")});
    ASSERT_TRUE(player.waitForStarted(5000));
    ASSERT_TRUE(test::waitUntil([] { return streamVolume() == 100; }, 5000));
    {
        PrivateDucker ducker(*hardware, tool);
        ducker.start();
        ASSERT_TRUE(ducker.isRunning());
        EXPECT_TRUE(test::waitUntil([] { return streamVolume() < 50; }, 5000));
    }
    EXPECT_TRUE(test::waitUntil([] { return streamVolume() == 100; }, 5000))
        << "volume now " << streamVolume();
    player.kill();
    player.waitForFinished(2000);
}
