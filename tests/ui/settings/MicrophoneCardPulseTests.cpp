// The microphone card over a private, headless PulseAudio: the level test switches the system
// default while it runs, Cancel gives the previous default back and stores nothing, Save stores
// the choice and makes it the active input.
#include "audio/devices/MicrophoneManager.h"
#include "audio/devices/MicrophoneSelectionViewModel.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/audio/linux/PulseLevelRecorder.h"
#include "platform/foundation/Clock.h"
#include "preferences/AppFileManager.h"
#include "preferences/UserPreferences.h"
#include "support/PrivatePulseServer.h"
#include "support/TestHelpers.h"
#include "ui/settings/MicrophoneCardFactory.h"

#include "support/MissingTool.h"
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

// Fixture over one PulseAudio server shared by the whole suite, with two sine sources, "builtin"
// and "usb", and "builtin" as the default. Each test gets new hardware, stores and a new card
// factory in its own temporary folder, all over that one server.
class MicrophoneCardPulse : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The script loads a 440 Hz source and a 1000 Hz source, both at 48 kHz, then makes
        // "builtin" the default. s_server owns the server until TearDownTestSuite deletes it.
        s_server = new test::PrivatePulseServer(
            QStringLiteral("load-module module-sine-source source_name=builtin rate=48000 frequency=440\n"
                           "load-module module-sine-source source_name=usb rate=48000 frequency=1000\n"
                           "set-default-source builtin\n"));
        s_server->start();
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        // Skips the test when PulseAudio is not installed, before the shared server is asked
        // whether it is ready.
        if (!test::PrivatePulseServer::available()) TARROW_MISSING_TOOL() << "no pulseaudio";
        ASSERT_TRUE(s_server->ready()) << "private PulseAudio did not start";
        // Makes "builtin" the default again, so a test that left "usb" as the default cannot
        // change what the next test starts from.
        ASSERT_EQ(test::PrivatePulseServer::pactl(
                      {QStringLiteral("set-default-source"), QStringLiteral("builtin")}),
                  0);
        // A new PulseAudioHardware is made on every poll until one reports it is connected, since
        // the server may still be coming up. The assert fails if none ever connects.
        ASSERT_TRUE(test::waitUntil([&] {
            hardware = std::make_unique<PulseAudioHardware>();
            return hardware->isConnected();
        }));
        // Only the data folder is given; the cache and tmp locations stay empty.
        files = std::make_unique<AppFileManager>(AppFileManager::Locations{dir.filePath("data"), {}, {}});
        prefs = std::make_unique<UserPreferences>(*files);
        manager = std::make_unique<MicrophoneManager>(*prefs, *hardware);
        cards = std::make_unique<MicrophoneCardFactory>(
            *manager, *prefs, *hardware, [] { return std::make_unique<PulseLevelRecorder>(); }, clock);
    }
    static QString serverDefault()
    {
        return test::PrivatePulseServer::pactlOutput({QStringLiteral("get-default-source")}).trimmed();
    }
    // Six rounds of a 50 ms real sleep plus 50 ms on the virtual clock, about 300 ms of each. This
    // lets both the server's replies and the clock-driven level updates arrive before the checks.
    void settle()
    {
        for (int i = 0; i < 6; ++i) {
            QThread::msleep(50);
            clock.advance(50);
            QCoreApplication::processEvents();
        }
    }

    QTemporaryDir dir;
    VirtualClock clock;
    std::unique_ptr<PulseAudioHardware> hardware;
    std::unique_ptr<AppFileManager> files;
    std::unique_ptr<UserPreferences> prefs;
    std::unique_ptr<MicrophoneManager> manager;
    std::unique_ptr<MicrophoneCardFactory> cards;
    static inline test::PrivatePulseServer* s_server = nullptr;
};

TEST_F(MicrophoneCardPulse, CancelGivesTheDefaultBackAndSaveStoresTheChoice)
{
    // The stored choice before any card opens. Cancel must leave it unchanged.
    const QString stored = prefs->preferences().selectedMicrophoneUID;
    {
        std::unique_ptr<MicrophoneSelectionViewModel> card(cards->makeCard());
        card->appear();
        card->select(QStringLiteral("uid:usb"));
        settle();
        EXPECT_EQ(serverDefault(), QStringLiteral("usb")) << "the level test runs on the picked source";
        card->cancel();
        card->disappear();
        settle();
        EXPECT_EQ(serverDefault(), QStringLiteral("builtin"));
        EXPECT_EQ(prefs->preferences().selectedMicrophoneUID, stored);
    }
    {
        // A second card over the same manager, which this time saves. Both the stored UID and the
        // manager's active input must then name the usb source.
        std::unique_ptr<MicrophoneSelectionViewModel> card(cards->makeCard());
        card->appear();
        card->select(QStringLiteral("uid:usb"));
        settle();
        card->save();
        card->disappear();
        settle();
        EXPECT_EQ(prefs->preferences().selectedMicrophoneUID, QStringLiteral("uid:usb"));
        ASSERT_TRUE(manager->activeInput().has_value());
        EXPECT_EQ(manager->activeInput()->id(), QStringLiteral("uid:usb"));
    }
}

} // namespace
