/*
 * Wires onboarding's practice steps to the real dictation. AppPracticeDictation sends start and
 * stop to the dictation pipeline and reaches the recording notch. Function-local statics keep one
 * instance each of that adapter, the practice step services and the personalization intro, each
 * built on first call. connectOnboardingPractice registers the practice QML types, installs the
 * clock for the engine's timer items, and connects the tutorial to onboarding using a services
 * struct that lives as long as the process.
 */
#include "app/PracticeWiring.h"

#include "app/DictationWiring.h"
#include "app/NotchWiring.h"
#include "app/SharedInstances.h"
#include "app/shell/ToastBridge.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "overlay/AlertController.h"
#include "pipeline/TranscriptionPipeline.h"
#include "pipeline/notch/NotchController.h"
#include "pipeline/notch/NotchViewModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/screen/ScreenService.h"
#include "platform/workspace/ApplicationLauncher.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"
#include "ui/onboarding/practice/ClockTimerItem.h"
#include "ui/onboarding/practice/NotchTutorial.h"
#include "ui/onboarding/practice/OnboardingCompletion.h"
#include "ui/onboarding/practice/OnboardingPracticeQml.h"
#include "ui/onboarding/practice/PersonalizationIntro.h"
#include "ui/onboarding/practice/PracticeDictation.h"
#include "ui/onboarding/practice/PracticeStepServices.h"

#include <QPointer>

namespace tarrow {

namespace {

// The recording notch's own hotkey handlers, as its model installed them at its creation.
void installNotchHotkeyHandlers()
{
    // Precondition: connectRecordingNotch must already have run, because the controller is
    // dereferenced here. The QPointer lets the handlers stored in the key monitor do nothing once
    // the view model is destroyed, instead of calling into a deleted object.
    QPointer<NotchViewModel> model = &recordingNotchController()->viewModel();
    KeyMonitor& monitor = shared<KeyMonitor>();
    // Each assignment replaces the handler the monitor holds. Calling this after another component
    // has taken the keys gives the function key and cancel back to the notch.
    monitor.onFunctionKeyPress = [model] {
        if (model) model->handlePress();
    };
    monitor.onFunctionKeyRelease = [model] {
        if (model) model->handleRelease();
    };
    monitor.onCancel = [model] {
        if (model) model->handleCancel();
    };
}

// The practice steps' view of dictation. Recording goes through the same pipeline and notch that
// normal dictation uses.
class AppPracticeDictation final : public PracticeDictation
{
public:
    void startRecording() override { dictationPipeline().startRecording(); }
    void stopRecording() override { dictationPipeline().stopRecording(); }
    // The first read makes the notch (its creation installs its own handlers); later reads find it.
    void makeNotchControllerIfNeeded() override { recordingNotchController(); }
    // Used when the practice steps need the notch's key handlers back after something else has
    // replaced them.
    void reinstallNotchHandlers() override { installNotchHotkeyHandlers(); }
};

// One process-wide adapter. practiceStepServices and connectOnboardingPractice both hand out this
// same object.
AppPracticeDictation& appPracticeDictation()
{
    static AppPracticeDictation dictation;
    return dictation;
}

} // namespace

PracticeStepServices& practiceStepServices()
{
    // Built on first call from the shared preferences, the key monitor, the notification center
    // and the adapter. Every later call returns the same object.
    static PracticeStepServices services(shared<UserPreferences>(), shared<KeyMonitor>(),
                                         NotificationCenter::shared(), appPracticeDictation());
    return services;
}

PersonalizationIntro& personalizationIntro()
{
    // Built once, so every caller shares the same intro and its preferences.
    static PersonalizationIntro intro(shared<PersonalizationPreferences>(), shared<AlertController>());
    return intro;
}

void connectOnboardingPractice(QQmlEngine& engine, Clock& clock)
{
    registerOnboardingPracticeTypes();
    ClockTimerItem::installClock(engine, clock);
    // Static, so the struct outlives this call for the tutorial that uses it. If the function ran
    // twice with different clocks, installClock would get the second clock but the tutorial would
    // keep the first.
    static const NotchTutorial::Services tutorial{applicationOverlayQml(), shared<ScreenService>(), clock,
                                                  shared<ApplicationLauncher>(), shared<UserPreferences>()};
    connectTutorialToOnboarding(shared<OnboardingPreferences>(), appPracticeDictation(), tutorial);
}

} // namespace tarrow
