/*
 * Tests MicrophoneManager and IdentifiableAudioDevice on simulated hardware, with preferences kept
 * in a temporary folder and reloaded from disk to see what was really written. The fixture counts
 * ActiveInputChanged notifications from SetUp on. The manager reads the device list on the audio
 * device queue, so each test calls settle after a change before it checks anything. Stored choices
 * take the forms "meta:defaultInput" and "uid:" followed by a UID, and older stored forms are
 * migrated to them.
 */
#include "audio/capture/AudioServerPool.h"
#include "audio/devices/MicrophoneManager.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/NotificationCenter.h"
#include "preferences/AppFileManager.h"
#include "preferences/UserPreferences.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

class MicrophoneManagerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<AppFileManager> files;
    std::unique_ptr<UserPreferences> prefs;
    SimAudioHardware sim;
    LogCapture log;
    int notifications = 0;
    // Receiver for the notification observer; it lives exactly as long as the fixture.
    QObject context;

    void SetUp() override
    {
        // The counter starts at zero in every test and goes up on each change of active input,
        // including the first one after the device list arrives.
        NotificationCenter::shared().addObserver(QString::fromLatin1(Notifications::ActiveInputChanged),
                                                 &context, [this](const QVariantMap&) { ++notifications; });
        loadPreferences();
    }
    void loadPreferences()
    {
        // The old preferences are dropped before the file manager they were built on is replaced;
        // building new ones reads what was saved in the data folder.
        prefs.reset();
        files = std::make_unique<AppFileManager>(AppFileManager::Locations{dir.filePath("data"), {}, {}});
        prefs = std::make_unique<UserPreferences>(*files);
    }
    void storeChoice(const QString& stored)
    {
        prefs->update([&](Preferences& p) { p.selectedMicrophoneUID = stored; });
        // Also written to disk, so a later loadPreferences sees this value unless the manager
        // rewrote it.
        prefs->savePreferences();
    }
    ~MicrophoneManagerTest() override { settle(); } // reads still queued run before the sim goes
    // Lets the device list be read on the device queue and reach this thread.
    static void settle()
    {
        // Three rounds let an answer posted back to this thread, which may queue more work on the
        // device queue, be drained as well.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            audioDeviceQueue().sync([] {});
            QCoreApplication::processEvents();
        }
    }
    // By default this is an input-only device: one input channel, no outputs, 48 kHz, not an
    // aggregate.
    AudioDeviceID add(const QString& uid, const QString& name, quint32 in = 1, quint32 out = 0,
                      bool aggregate = false)
    {
        return sim.addDevice({uid, name, in, out, 48000, aggregate, {}});
    }
};

} // namespace

TEST_F(MicrophoneManagerTest, MigratesOldStoredChoices)
{
    // An empty value and "default" are the old ways of naming the system default. A bare UID gains
    // the "uid:" prefix, and values already in the new form stay as they are.
    const std::pair<QString, QString> cases[] = {
        {"", "meta:defaultInput"},
        {"default", "meta:defaultInput"},
        {"BuiltInMic", "uid:BuiltInMic"},
        {"uid:usb", "uid:usb"},
        {"meta:defaultInput", "meta:defaultInput"},
    };
    for (const auto& [stored, expected] : cases) {
        storeChoice(stored);
        // A fresh manager for each case, so each migration is seen on its own and read back from
        // disk.
        MicrophoneManager manager(*prefs, sim);
        settle();
        loadPreferences(); // what reached the file
        EXPECT_EQ(prefs->preferences().selectedMicrophoneUID, expected) << stored.toStdString();
    }
    // Only the bare UID case writes this migration line.
    EXPECT_TRUE(log.contains(
        QStringLiteral("MicrophoneManager: Migrated old UID preference 'BuiltInMic' to new format")));
}

// Only real inputs are offered; an unplugged choice falls back to the default and comes back by itself.
TEST_F(MicrophoneManagerTest, FollowsTheDeviceListAndKeepsTheStoredChoice)
{
    // Only builtin can be offered: the speakers have no input, the aggregate is left out, and the
    // device without a UID could not be stored as a choice.
    add(QStringLiteral("builtin"), QStringLiteral("Built-in Microphone"));
    add(QStringLiteral("speakers"), QStringLiteral("Speakers"), 0, 2);
    add(QStringLiteral("agg"), QStringLiteral("Aggregate"), 2, 2, true);
    add(QString(), QStringLiteral("No UID"));
    storeChoice(QStringLiteral("uid:usb"));
    MicrophoneManager manager(*prefs, sim);
    EXPECT_FALSE(manager.activeInput()) << "until the device list has come";
    settle();
    ASSERT_EQ(manager.availableInputs().size(), 1u);
    EXPECT_EQ(manager.availableInputs()[0].id(), QStringLiteral("uid:builtin"));
    // The stored usb device is absent, so the active input falls back to the default entry while
    // the preference keeps "uid:usb".
    EXPECT_EQ(manager.activeInput(), IdentifiableAudioDevice::defaultInput());
    EXPECT_EQ(notifications, 1);

    // Plugging the stored device in makes it active again without a call to setInput, and the
    // observer is notified once more.
    const AudioDeviceID usb = add(QStringLiteral("usb"), QStringLiteral("USB Mic"));
    settle();
    EXPECT_EQ(manager.activeInput(), IdentifiableAudioDevice::fromUID(QStringLiteral("usb")));
    EXPECT_EQ(notifications, 2);
    sim.removeDevice(usb);
    settle();
    EXPECT_EQ(manager.activeInput(), IdentifiableAudioDevice::defaultInput());
    EXPECT_EQ(prefs->preferences().selectedMicrophoneUID, QStringLiteral("uid:usb")) << "the choice survives";

    // Passing true stores the choice, as the reload from disk shows; the AirPods test passes
    // false, and nothing is stored there.
    manager.setInput(IdentifiableAudioDevice::fromUID(QStringLiteral("builtin")), true);
    loadPreferences();
    EXPECT_EQ(prefs->preferences().selectedMicrophoneUID, QStringLiteral("uid:builtin"));
    EXPECT_TRUE(log.contains(QStringLiteral("[Microphone Manager] Setting input device to ")));
}

TEST_F(MicrophoneManagerTest, WarnsOnlyWhenSwitchingToAirPods)
{
    add(QStringLiteral("builtin"), QStringLiteral("MacBook Pro Microphone"));
    add(QStringLiteral("pods1"), QStringLiteral("AirPods Pro"));
    const AudioDeviceID pods2 = add(QStringLiteral("pods2"), QStringLiteral("Ann's AirPods"));
    // The system default is an AirPods device, but the selected entry is the default entry itself,
    // whose name does not count as AirPods.
    sim.setDefaultInput(pods2);
    MicrophoneManager manager(*prefs, sim);
    settle();
    EXPECT_FALSE(manager.shouldWarnAboutAirPods()) << "the default entry is named Auto Detect";

    manager.setInput(IdentifiableAudioDevice::fromUID(QStringLiteral("builtin")), false);
    manager.setInput(IdentifiableAudioDevice::fromUID(QStringLiteral("pods1")), false);
    // Moving from a non-AirPods input to AirPods raises the warning.
    EXPECT_TRUE(manager.shouldWarnAboutAirPods());
    // Cleared by hand so the next switch shows whether AirPods to AirPods raises it again.
    manager.setShouldWarnAboutAirPods(false);
    manager.setInput(IdentifiableAudioDevice::fromUID(QStringLiteral("pods2")), false);
    EXPECT_FALSE(manager.shouldWarnAboutAirPods()) << "AirPods to AirPods";
    EXPECT_EQ(prefs->preferences().selectedMicrophoneUID, QStringLiteral("meta:defaultInput"))
        << "not persisted";
}

TEST(IdentifiableAudioDevice, IdsNamesAndBuiltInTest)
{
    EXPECT_EQ(IdentifiableAudioDevice::deserialize(QStringLiteral("meta:defaultInput")),
              IdentifiableAudioDevice::defaultInput());
    // Only the leading "uid:" is removed; colons inside the UID stay.
    EXPECT_EQ(IdentifiableAudioDevice::deserialize(QStringLiteral("uid:AB:CD")),
              IdentifiableAudioDevice::fromUID(QStringLiteral("AB:CD")));
    // An unknown meta name or a string without a prefix reads as no device.
    EXPECT_FALSE(IdentifiableAudioDevice::deserialize(QStringLiteral("meta:other")));
    EXPECT_FALSE(IdentifiableAudioDevice::deserialize(QStringLiteral("ABCD")));

    SimAudioHardware sim;
    sim.addDevice({QStringLiteral("named"), QStringLiteral("Studio"), 1, 0, 48000, false, {}});
    sim.addDevice({QStringLiteral("nameless"), QString(), 1, 0, 48000, false, {}});
    // The default entry is named "Auto Detect". A device with an empty name, or one that is not
    // present, shows its UID instead.
    EXPECT_EQ(IdentifiableAudioDevice::defaultInput().displayName(sim), QStringLiteral("Auto Detect"));
    EXPECT_EQ(IdentifiableAudioDevice::fromUID(QStringLiteral("named")).displayName(sim),
              QStringLiteral("Studio"));
    EXPECT_EQ(IdentifiableAudioDevice::fromUID(QStringLiteral("nameless")).displayName(sim),
              QStringLiteral("nameless"));
    EXPECT_EQ(IdentifiableAudioDevice::fromUID(QStringLiteral("gone")).displayName(sim),
              QStringLiteral("gone"));

    // Built-in names in the forms of different systems are recognised; a USB name is not.
    for (const char* name : {"MacBook Air Microphone", "Built-in Audio", "Internal Mic"})
        EXPECT_TRUE(IdentifiableAudioDevice::isBuiltInName(QString::fromUtf8(name))) << name;
    EXPECT_FALSE(IdentifiableAudioDevice::isBuiltInName(QStringLiteral("USB Audio")));
}
