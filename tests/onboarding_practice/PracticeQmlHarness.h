/*
 * Builds one graph of real stores and services over fakes in its constructor and exposes it to
 * QML, so the onboarding pages run against the same objects that the C++ checks read. Data goes in
 * from QML through the invokable methods, which drive the sim keyboard, the virtual clock and the
 * preferences. It comes back out through read-only checks such as dictationLog and
 * personalizationSaved. The stores share one AppFileManager rooted in a temporary folder, and the
 * key monitor, dictation fake and practice services share the one clock and key tap. Members are
 * declared in the order their constructors need them, and reset clears per-test state without
 * rebuilding the graph.
 */
#pragma once

// What the onboarding pages' Qt Quick tests drive: virtual time, the stores in a temporary folder,
// the practice services over a sim keyboard, the personalization intro over a real alert host.
#include "PracticeFakes.h"
#include "desktop/hotkeys/TranscriptionState.h"
#include "overlay/AlertController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/sim/SimEventTap.h"
#include "preferences/AppFileManager.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"
#include "ui/onboarding/practice/PersonalizationIntro.h"
#include "ui/onboarding/practice/PracticeStepServices.h"

#include <QTemporaryDir>

namespace tarrow::test {

class PracticeQmlHarness : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* services READ servicesObject CONSTANT)
    Q_PROPERTY(QObject* onboarding READ onboardingObject CONSTANT)
    Q_PROPERTY(QObject* intro READ introObject CONSTANT)
    Q_PROPERTY(int tutorialCalls MEMBER m_tutorialCalls NOTIFY changed)

public:
    // Members are built in declaration order, so dir exists before files takes its data and cache
    // paths from it, and preferences exists before onboarding borrows it.
    PracticeQmlHarness()
        : files({dir.filePath("data"), dir.filePath("cache"), {}}), preferences(files),
          onboarding(files, preferences), personalization(files), alerts(clock, notifications)
    {
        auto tap = std::make_unique<SimEventTap>();
        // The raw pointer is taken before std::move hands the tap to the KeyMonitor; keys is how
        // the harness presses and releases keys after that move.
        keys = tap.get();
        // The lambda reads the stored hotkeys at call time rather than a copy made here, so a
        // hotkey saved later by saveRightAltHotkey or reset is what it returns.
        monitor = std::make_unique<KeyMonitor>(
            std::move(tap), [this] { return currentHotkeys(preferences.preferences()); }, flags, clock);
        dictation = std::make_unique<FakePracticeDictation>(monitor.get());
        // With a notch already present, the PracticeModelTest cases show the hotkey running the
        // practice start and stop instead of the notch's own handlers.
        dictation->notchExists = true;
        services = std::make_unique<PracticeStepServices>(preferences, *monitor, notifications, *dictation);
        intro = std::make_unique<PersonalizationIntro>(personalization, alerts);
        // Replaces the real tutorial with a counter, so completing onboarding from QML shows no
        // panel; changed is the NOTIFY signal that lets bindings on tutorialCalls update.
        onboarding.setTutorialPresenter([this](const QList<OnboardingPreferences::TutorialStep>&, double) {
            ++m_tutorialCalls;
            Q_EMIT changed();
        });
    }

    QObject* servicesObject() { return services.get(); }
    UserPreferences& userPreferences() { return preferences; }
    VirtualClock& virtualClock() { return clock; }
    QObject* onboardingObject() { return &onboarding; }
    QObject* introObject() { return intro.get(); }
    PersonalizationPreferences& personalizationPreferences() { return personalization; }

    Q_INVOKABLE void advance(int ms) { clock.advance(ms); }
    // The clock moves between press and release, so the hold lasts ms of virtual time; the queued
    // start and stop still need an event-loop turn before they appear in dictationLog.
    Q_INVOKABLE void holdHotkey(int ms)
    {
        keys->press(VirtualKey::Function);
        clock.advance(ms);
        keys->release(VirtualKey::Function);
    }
    Q_INVOKABLE QStringList dictationLog() const { return dictation->log; }
    // Saving alone does not update the pages: the HotkeyDidChange post is what makes the shortcut
    // text reload, on the next turn of the event loop.
    Q_INVOKABLE void saveRightAltHotkey()
    {
        HotkeyData alt;
        alt.keyCode = VirtualKey::RightOption;
        alt.keyName = QStringLiteral("Right Option");
        alt.isModifierOnlyTrigger = true;
        alt.isRightModifier = true;
        preferences.setHotkeyDataArray({alt});
        notifications.post(Notifications::HotkeyDidChange);
    }
    Q_INVOKABLE QString hotkeyText() const { return preferences.preferences().hotkeyData.displayString(); }
    Q_INVOKABLE bool onboardingCompleted() const { return onboarding.hasCompletedOnboarding(); }
    Q_INVOKABLE bool personalizationCompleted() const
    {
        return personalization.preferences().hasCompletedPersonalizationOnboarding;
    }
    Q_INVOKABLE bool personalizationSaved() const
    {
        // Builds a second store over the same files, so true means the flag reached disk and not
        // just the live store's memory; const_cast is needed because this method is const and the
        // constructor takes a non-const reference.
        PersonalizationPreferences reread(const_cast<AppFileManager&>(files));
        return reread.preferences().hasCompletedPersonalizationOnboarding;
    }
    Q_INVOKABLE bool alertPresented() const { return alerts.isPresented(); }
    Q_INVOKABLE void presentAlert(QQmlComponent* c) { alerts.present(c); }
    Q_INVOKABLE void reset()
    {
        // Restores the onboarding and personalization state, the tutorial counter, the dictation
        // log and the default Fn hotkey; the clock, the alert host and the key monitor are left as
        // they are.
        onboarding.setState({});
        personalization.setPreferences({});
        m_tutorialCalls = 0;
        dictation->log.clear();
        preferences.setHotkeyDataArray({defaultFnHotkey()});
    }

Q_SIGNALS:
    void changed();

private:
    VirtualClock clock;
    // Must stay declared before files, whose initializer reads paths from it.
    QTemporaryDir dir;
    AppFileManager files;
    UserPreferences preferences;
    OnboardingPreferences onboarding;
    PersonalizationPreferences personalization;
    NotificationCenter notifications;
    AlertController alerts;
    TranscriptionState flags;
    // Non-owning; points at the tap that was moved into the KeyMonitor.
    SimEventTap* keys = nullptr;
    std::unique_ptr<KeyMonitor> monitor;
    std::unique_ptr<FakePracticeDictation> dictation;
    std::unique_ptr<PracticeStepServices> services;
    std::unique_ptr<PersonalizationIntro> intro;
    int m_tutorialCalls = 0;
};

} // namespace tarrow::test
