#include "audio/devices/IdentifiableAudioDevice.h"
#include "audio/recording/OpusRecorder2.h"
#include "platform/audio/PrivatePulseServer.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/foundation/Clock.h"
#include "support/TestHelpers.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/MissingTool.h"
#include <atomic>
#include <csignal>

using namespace tarrow;

namespace {

// Each test runs a server of its own: it is killed or paused here.
class AudioServerTrouble : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::PrivatePulseServer::available()) TARROW_MISSING_TOOL() << "no pulseaudio";
        server = std::make_unique<test::TonePulseServer>();
        ASSERT_TRUE(server->ready());
        ASSERT_TRUE(test::waitUntil([&] {
            hardware = std::make_unique<PulseAudioHardware>();
            return hardware->isConnected();
        }));
        recorder = std::make_unique<OpusRecorder2>(
            OpusRecorder2::Dependencies{
                *hardware, [] { return IdentifiableAudioDevice::defaultInput(); }, [] { return false; }, {}},
            std::make_unique<OpusRecorder>(), clock);
    }
    void TearDown() override
    {
        if (server && paused) kill(pid_t(server->processId()), SIGCONT);
        recorder.reset();
        hardware.reset();
    }

    // Records until the level monitor has seen processed audio; whether it all worked.
    bool recordSome(const QString& name)
    {
        std::optional<bool> started;
        auto level = std::make_shared<PCMBufferLevelMonitor>();
        recorder->startRecording(dir.filePath(name), level, [&](bool ok) { started = ok; });
        if (!test::waitUntil([&] { return started.has_value(); }, 10000) || !*started) {
            recorder->stopRecording();
            return false;
        }
        const bool heard = test::waitUntil([&] { return level->currentLevel() < -1.0f; }, 10000);
        return recorder->stopRecording().success && heard;
    }

    QTemporaryDir dir;
    std::unique_ptr<test::TonePulseServer> server;
    std::unique_ptr<PulseAudioHardware> hardware;
    SystemClock clock;
    std::unique_ptr<OpusRecorder2> recorder;
    bool paused = false;
};

} // namespace

// After the audio server restarts, the connection comes back by itself, the device listeners hear
// of the new device list and the next recording works.
TEST_F(AudioServerTrouble, RecoversAfterTheServerRestarts)
{
    std::atomic<int> deviceChanges{0};
    hardware->addPropertyListener(kAudioSystemObject, AudioProperty::Devices, [&] { ++deviceChanges; });
    ASSERT_TRUE(recordSome(QStringLiteral("before.opus")));

    ASSERT_TRUE(server->restart());
    EXPECT_TRUE(test::waitUntil([&] { return deviceChanges > 0 && hardware->isConnected(); }, 15000));
    const auto tone = hardware->deviceForUID(QStringLiteral("tone"));
    ASSERT_TRUE(tone) << "devices are listed again";
    EXPECT_EQ(hardware->defaultInputDevice(), tone);
    EXPECT_TRUE(recordSome(QStringLiteral("after.opus")));
}

// A server that stops answering (paused with SIGSTOP) never holds the calling (UI) thread: the
// start reports its failure later, within the wait bound; once it answers again recording works.
TEST_F(AudioServerTrouble, StartAgainstAHungServerFailsWithinTheBound)
{
    ASSERT_EQ(kill(pid_t(server->processId()), SIGSTOP), 0);
    paused = true;
    std::optional<bool> started;
    QElapsedTimer timer;
    timer.start();
    recorder->startRecording(dir.filePath(QStringLiteral("hung.opus")), {}, [&](bool ok) { started = ok; });
    const qint64 blocked = timer.elapsed();
    EXPECT_FALSE(started.has_value()) << "the start asks the hung server off the calling (UI) thread";
    ASSERT_TRUE(
        test::waitUntil([&] { return started.has_value(); }, 4 * PulseAudioHardware::kServerTimeoutMs));
    EXPECT_FALSE(*started);
    // The bound against a hang, with room for a loaded machine (without it the call never returned).
    EXPECT_LT(blocked, 3 * PulseAudioHardware::kServerTimeoutMs);
    EXPECT_FALSE(recorder->stopRecording().success);

    ASSERT_EQ(kill(pid_t(server->processId()), SIGCONT), 0);
    paused = false;
    ASSERT_TRUE(test::waitUntil([&] { return hardware->defaultInputDevice().has_value(); }, 10000));
    EXPECT_TRUE(recordSome(QStringLiteral("after.opus")));
}
