// The practice steps' model: the hotkey drives the pipeline (queued), the notch made on first need
// wins, the e-mail title comes and goes, and the shortcut text follows "HotkeyDidChange".
#include "PracticeFakes.h"
#include "desktop/hotkeys/TranscriptionState.h"
#include "overlay/AlertController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/sim/SimEventTap.h"
#include "preferences/AppFileManager.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"
#include "support/TestHelpers.h"
#include "ui/onboarding/practice/FirstDictationViewModel.h"
#include "ui/onboarding/practice/PersonalizationIntro.h"
#include "ui/onboarding/practice/PracticeStepServices.h"

#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

namespace tarrow {
namespace {

// Each test gets its own temporary folder, virtual clock and sim keyboard wired into one
// PracticeStepServices; tests that need an existing notch set notchExists themselves.
class PracticeModelTest : public ::testing::Test
{
protected:
    PracticeModelTest() : files({dir.filePath("data"), dir.filePath("cache"), {}}), preferences(files)
    {
        auto tap = std::make_unique<SimEventTap>();
        keys = tap.get();
        monitor = std::make_unique<KeyMonitor>(
            std::move(tap), [this] { return currentHotkeys(preferences.preferences()); }, flags, clock);
        dictation = std::make_unique<test::FakePracticeDictation>(monitor.get());
        services = std::make_unique<PracticeStepServices>(preferences, *monitor, notifications, *dictation);
    }
    // Each call makes a separate view model over the same services, so two models stand for two
    // steps shown one after another.
    std::unique_ptr<FirstDictationViewModel> makeModel()
    {
        auto model = std::make_unique<FirstDictationViewModel>();
        model->setServices(services.get());
        return model;
    }
    // Holds the dictation key long enough to be no quick tap, then lets the queued calls run.
    void holdFn()
    {
        keys->press(VirtualKey::Function);
        clock.advance(1000);
        keys->release(VirtualKey::Function);
    }

    VirtualClock clock;
    QTemporaryDir dir;
    AppFileManager files;
    UserPreferences preferences;
    NotificationCenter notifications;
    TranscriptionState flags;
    SimEventTap* keys = nullptr;
    std::unique_ptr<KeyMonitor> monitor;
    std::unique_ptr<test::FakePracticeDictation> dictation;
    std::unique_ptr<PracticeStepServices> services;
};

TEST_F(PracticeModelTest, HotkeyQueuesStartAndStopOnTheNextTurnAndTheHandlersOutliveTheStep)
{
    dictation->notchExists = true; // the root view made the notch long ago
    {
        auto model = makeModel();
        // false and nullptr mean this is not the e-mail step and there is no window to title; the
        // fake's log already holds makeNotch from this call.
        model->stepAppeared(false, nullptr);
        keys->press(VirtualKey::Function);
        EXPECT_EQ(dictation->log, QStringList{"makeNotch"}); // not yet: queued
        // One turn of the event loop runs the start that the key press queued.
        QCoreApplication::processEvents();
        EXPECT_EQ(dictation->log.last(), "start");
        clock.advance(1000);
        keys->release(VirtualKey::Function);
        QCoreApplication::processEvents();
        EXPECT_EQ(dictation->log.last(), "stop");
    }
    // The step and its model are gone; the hotkey still dictates.
    dictation->log.clear();
    // The model left scope above, yet the same press and release still reach start and stop, so
    // the installed handlers do not depend on the model object.
    holdFn();
    QCoreApplication::processEvents();
    EXPECT_EQ(dictation->log, (QStringList{"start", "stop"}));
}

TEST_F(PracticeModelTest, NotchMadeOnTheFirstStepTakesOverTheHotkey)
{
    auto model = makeModel();
    model->stepAppeared(false, nullptr);
    holdFn();
    QCoreApplication::processEvents();
    // No notch existed, so the step made one and the notch installed its own handlers, which then
    // took the press and release instead of start and stop.
    EXPECT_EQ(dictation->log, (QStringList{"makeNotch", "notchHandlers", "notchPress", "notchRelease"}));
    // The next step installs the practice pair again; the notch exists now and stays out of it.
    dictation->log.clear();
    auto next = makeModel();
    next->stepAppeared(false, nullptr);
    holdFn();
    QCoreApplication::processEvents();
    EXPECT_EQ(dictation->log, (QStringList{"makeNotch", "start", "stop"}));
}

TEST_F(PracticeModelTest, EmailStepTitlesTheWindowAndGivesTheTitleBackWhenItLeaves)
{
    QWindow window;
    window.setTitle("TarrowMac");
    auto email = makeModel();
    email->stepAppeared(true, &window);
    // true asks for the e-mail title; the window's previous title is kept and put back by
    // stepDisappeared.
    EXPECT_EQ(window.title(), "New Email Composition");
    email->stepDisappeared();
    EXPECT_EQ(window.title(), "TarrowMac");

    auto notes = makeModel();
    notes->stepAppeared(false, &window);
    // A non-e-mail step leaves the title alone.
    EXPECT_EQ(window.title(), "TarrowMac");

    // A step destroyed while showing also gives the title back; no window changes nothing.
    auto again = makeModel();
    again->stepAppeared(true, &window);
    // Destroying the model while it still shows must restore the title just as stepDisappeared
    // does.
    again.reset();
    EXPECT_EQ(window.title(), "TarrowMac");
    // A temporary model with no window: only checks that a null window is accepted and nothing is
    // titled.
    makeModel()->stepAppeared(true, nullptr);
}

TEST_F(PracticeModelTest, ShortcutTextReloadsOnTheTurnAfterHotkeyDidChange)
{
    auto model = makeModel();
    // The stored default reads as Right Ctrl, and the Right Option key reads as Right Alt below,
    // so the shown text comes from the key and not from keyName.
    EXPECT_EQ(model->currentHotkeyText(), "Right Ctrl");
    HotkeyData alt;
    alt.keyCode = VirtualKey::RightOption;
    alt.keyName = "Right Option";
    alt.isModifierOnlyTrigger = true;
    alt.isRightModifier = true;
    preferences.setHotkeyDataArray({alt});
    int changes = 0;
    // Connected after saving, so the count only sees the reload that the notification causes.
    QObject::connect(model.get(), &FirstDictationViewModel::currentHotkeyChanged, [&] { ++changes; });
    notifications.post(Notifications::HotkeyDidChange);
    // Right after posting, the old text remains because the reload waits for the event loop; after
    // one turn exactly one change signal has fired.
    EXPECT_EQ(model->currentHotkeyText(), "Right Ctrl");
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model->currentHotkeyText(), "Right Alt");
}

TEST(PersonalizationIntroTest, OfferedUntilTheIntroFinishesAndNeverAgainAfterARestart)
{
    VirtualClock clock;
    NotificationCenter notifications;
    QTemporaryDir dir;
    AppFileManager files({dir.filePath("data"), dir.filePath("cache"), {}});
    // store and restarted share files, so restarted stands for the app after a restart reading
    // what finish wrote.
    PersonalizationPreferences store(files);
    AlertController alerts(clock, notifications);
    PersonalizationIntro intro(store, alerts);
    int dismissed = 0;
    notifications.addObserver(Notifications::AlertControllerDismissed, nullptr,
                              [&](const QVariantMap&) { ++dismissed; });

    EXPECT_TRUE(PersonalizationIntro::shouldOffer(store));
    QQmlComponent* none = nullptr;
    // A null component is enough to mark an alert as presented; finish must take it down.
    alerts.present(none);
    intro.finish();
    EXPECT_FALSE(alerts.isPresented());
    // The dismissal is announced only after clearDelayMs of virtual time, and exactly once.
    clock.advance(AlertController::clearDelayMs);
    EXPECT_EQ(dismissed, 1); // the dashboard's queue moves on
    EXPECT_FALSE(PersonalizationIntro::shouldOffer(store));
    PersonalizationPreferences restarted(files);
    EXPECT_FALSE(PersonalizationIntro::shouldOffer(restarted));
}

} // namespace
} // namespace tarrow
