/*
 * Tests the microphone selection card and its level meter on simulated hardware, a scripted level
 * source and a virtual clock. The fixture adds a built-in and a USB input, makes the built-in the
 * system default and builds the manager. openCard shows the card, lets the device queue settle and
 * advances the clock past the meter's switch delay, so monitoring has begun. While the card is
 * open, the selected row becomes the system default so the meter hears it. Closing the card gives
 * the earlier default back, and only save writes the choice to preferences.
 */
#include "audio/capture/AudioServerPool.h"
#include "audio/devices/MicrophoneManager.h"
#include "audio/devices/MicrophoneSelectionViewModel.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/audio/sim/SimLevelRecorder.h"
#include "platform/foundation/Clock.h"
#include "preferences/AppFileManager.h"
#include "preferences/UserPreferences.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

class MicrophoneCard : public ::testing::Test
{
protected:
    MicrophoneCard()
    {
        // The name contains "Built-in", which the description rules below treat as the preferred
        // microphone.
        builtIn = sim.addDevice({"alsa_input.pci-0000_00_1f.3.analog-stereo",
                                 "Built-in Audio Analog Stereo",
                                 1,
                                 0,
                                 48000,
                                 false,
                                 {}});
        usb = sim.addDevice({"alsa_input.usb-mic", "USB Audio Interface", 1, 0, 48000, false, {}});
        sim.setDefaultInput(builtIn);
        files = std::make_unique<AppFileManager>(AppFileManager::Locations{dir.filePath("data"), {}, {}});
        prefs = std::make_unique<UserPreferences>(*files);
        manager = std::make_unique<MicrophoneManager>(*prefs, sim);
        settle();
    }
    ~MicrophoneCard() override { settle(); } // the meters' give-backs run before the sim goes
    // Lets the device queue run what was queued there, and the answers reach this thread.
    static void settle()
    {
        // Three rounds drain answers that, on arrival, queue more work on the device queue.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            audioDeviceQueue().sync([] {});
            QCoreApplication::processEvents();
        }
    }
    void store(const QString& id)
    {
        // Changed in memory only; the card and the manager read it from this preferences object.
        prefs->update([&](Preferences& p) { p.selectedMicrophoneUID = id; });
    }
    std::unique_ptr<MicrophoneSelectionViewModel> openCard()
    {
        // The meter's levels come from the shared script and its time from the virtual clock, so
        // no real audio or wall time is involved.
        auto* meter = new MicrophoneViewModel(sim, SimLevelRecorder::factory(script), clock);
        auto card = std::make_unique<MicrophoneSelectionViewModel>(*manager, *prefs, meter);
        card->appear();
        settle();
        // After this delay the meter has finished switching the default and is monitoring, which
        // the tests check with isMonitoring.
        clock.advance(MicrophoneViewModel::kSwitchSettleMs);
        return card;
    }
    // An index out of range yields an empty map, so a lookup gives an invalid value instead of
    // failing.
    static QVariantMap row(const QVariantList& rows, int i) { return rows.value(i).toMap(); }

    QTemporaryDir dir;
    SimAudioHardware sim;
    VirtualClock clock;
    std::shared_ptr<SimLevelScript> script = std::make_shared<SimLevelScript>();
    AudioDeviceID builtIn = 0, usb = 0;
    std::unique_ptr<AppFileManager> files;
    std::unique_ptr<UserPreferences> prefs;
    std::unique_ptr<MicrophoneManager> manager;
};

} // namespace

TEST(MicrophoneDescriptions, FirstMatchingKeywordWins)
{
    // The description comes from keywords in the name. "Jim's AirPods Pro" gets the AirPods text
    // rather than the generic Bluetooth one, and a name with no keyword, even an empty one, counts
    // as external.
    const std::pair<const char*, const char*> cases[] = {
        {"Auto Detect", "Uses system default microphone"},
        {"MacBook Pro Microphone", "Preferred microphone"},
        {"Built-in Audio Analog Stereo", "Preferred microphone"},
        {"Internal Mic", "Preferred microphone"},
        {"iPhone Microphone", "Not preferred - Bluetooth connection issues"},
        {"Jim's AirPods Pro", "Airpods not preferred - sound quality may be affected."},
        {"Jabra Evolve 65", "Bluetooth device - May have sound quality issues"},
        {"Sony WH-1000XM4", "Bluetooth device - May have sound quality issues"},
        {"Wireless Headset", "Bluetooth device - May have sound quality issues"},
        {"USB Audio Interface", "External microphone"},
        {"", "External microphone"},
    };
    for (auto [name, description] : cases)
        EXPECT_EQ(MicrophoneSelectionViewModel::descriptionFor(QString::fromUtf8(name)),
                  QString::fromUtf8(description))
            << name;
}

TEST_F(MicrophoneCard, ListsTheSystemDefaultFirstThenEveryInput)
{
    store("meta:defaultInput");
    auto card = openCard();
    const QVariantList rows = card->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(row(rows, 0).value("id"), "meta:defaultInput");
    // The default row names the current system default in parentheses.
    EXPECT_EQ(row(rows, 0).value("title"), "Auto-Detect (Built-in Audio Analog Stereo)");
    EXPECT_EQ(row(rows, 0).value("description"), "Uses system default microphone");
    EXPECT_EQ(row(rows, 1).value("title"), "Built-in Audio Analog Stereo");
    EXPECT_EQ(row(rows, 1).value("description"), "Preferred microphone");
    EXPECT_TRUE(row(rows, 1).value("preferred").toBool());
    EXPECT_EQ(row(rows, 2).value("id"), "uid:alsa_input.usb-mic");
    EXPECT_FALSE(row(rows, 2).value("preferred").toBool());
    EXPECT_EQ(card->selectedId(), "meta:defaultInput");
    EXPECT_TRUE(card->meter()->isMonitoring());

    // With no system default, the parentheses go and the title is just "Auto-Detect".
    sim.setDefaultInput(std::nullopt);
    settle();
    EXPECT_EQ(row(card->rows(), 0).value("title"), "Auto-Detect");
    sim.removeDevice(builtIn);
    sim.removeDevice(usb);
    manager->refreshInputs();
    settle();
    // With both inputs gone, even the default row is dropped.
    EXPECT_TRUE(card->rows().isEmpty());
}

TEST_F(MicrophoneCard, CancelStoresNothingAndGivesTheDefaultBack)
{
    store("meta:defaultInput");
    auto card = openCard();
    // Selecting a row makes it the system default at once, while nothing is stored yet.
    card->select("uid:alsa_input.usb-mic");
    settle();
    EXPECT_EQ(card->selectedId(), "uid:alsa_input.usb-mic");
    EXPECT_EQ(sim.defaultInputDevice(), usb) << "the row under test is the default while the card is open";
    QSignalSpy dismissed(card.get(), &MicrophoneSelectionViewModel::dismissRequested);
    // Cancel asks for dismissal once. Closing then gives the built-in default back and stops the
    // meter, and the stored choice is unchanged.
    card->cancel();
    card->disappear();
    settle();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(prefs->preferences().selectedMicrophoneUID, "meta:defaultInput");
    EXPECT_EQ(sim.defaultInputDevice(), builtIn);
    EXPECT_FALSE(card->meter()->isMonitoring());
}

TEST_F(MicrophoneCard, SaveStoresAndActivatesTheSelectedRow)
{
    store("meta:defaultInput");
    auto card = openCard();
    card->select("uid:alsa_input.usb-mic");
    // Save stores the row and makes it the manager's active input. The system default still
    // returns to the built-in on close, because the active input is the app's own choice.
    card->save();
    card->disappear();
    settle();
    EXPECT_EQ(prefs->preferences().selectedMicrophoneUID, "uid:alsa_input.usb-mic");
    ASSERT_TRUE(manager->activeInput());
    EXPECT_EQ(manager->activeInput()->id(), "uid:alsa_input.usb-mic");
    EXPECT_EQ(sim.defaultInputDevice(), builtIn);

    // Back to the system default.
    card = openCard();
    // Reopening the card selects the stored row.
    EXPECT_EQ(card->selectedId(), "uid:alsa_input.usb-mic");
    card->select("meta:defaultInput");
    card->save();
    EXPECT_EQ(prefs->preferences().selectedMicrophoneUID, "meta:defaultInput");
}

TEST_F(MicrophoneCard, UnreadableStoredChoiceSelectsNothingAndSaveStoresNothing)
{
    // A stored value in neither form selects no row, so the meter never starts. An unreadable id
    // passed to select is ignored, and save with nothing selected leaves both the stored value and
    // the system default alone.
    store("garbage");
    auto card = openCard();
    EXPECT_TRUE(card->selectedId().isEmpty());
    EXPECT_FALSE(card->meter()->isMonitoring());
    card->select("not-an-id");
    EXPECT_TRUE(card->selectedId().isEmpty());
    card->save();
    EXPECT_EQ(prefs->preferences().selectedMicrophoneUID, "garbage");
    EXPECT_EQ(sim.defaultInputDevice(), builtIn);
}
