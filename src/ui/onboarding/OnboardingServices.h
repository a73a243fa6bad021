#pragma once

#include "audio/devices/MicrophoneSelectionViewModel.h"
#include "audio/meter/MicrophoneViewModel.h"
#include "platform/audio/LevelRecorder.h"
#include "preferences/OnboardingPreferences.h"
#include "ui/onboarding/DictationShortcutViewModel.h"
#include "ui/onboarding/LanguageOnboardingModel.h"
#include "ui/onboarding/NewPersonalizationOnboardingViewModel.h"
#include "ui/onboarding/OnboardingToast.h"
#include "ui/onboarding/OnboardingViewModel.h"
#include "ui/onboarding/OnboardingVisualCoordinator.h"
#include "ui/onboarding/PermissionsViewModel.h"
#include "ui/onboarding/practice/PracticeStepServices.h"
#include "ui/settings/PersonalizationStore.h"
#include "ui/settings/SettingsViewModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class Analytics;
class AppRelauncher;
class AudioHardware;
class Clock;
class DictationShortcutViewModel;
class HotkeyRecorderHub;
class KeyMonitor;
class LanguageOnboardingModel;
class MicrophoneManager;
class MicrophoneSelectionViewModel;
class MicrophoneViewModel;
class NewPersonalizationOnboardingViewModel;
class NotificationCenter;
class OnboardingPreferences;
class OnboardingViewModel;
class OnboardingVisualCoordinator;
class PermissionManager;
class Permissions;
class PersonalizationPreferences;
class PermissionsViewModel;
class UrlOpener;
class UserPreferences;

// Everything the onboarding pages use, given once by the app.
struct OnboardingDependencies
{
    OnboardingPreferences& onboarding;
    UserPreferences& preferences;
    PersonalizationPreferences& personalization;
    OnboardingViewModel& viewModel;
    Analytics& analytics;
    Permissions& permissions;
    PermissionManager& permissionManager;
    AppRelauncher& relauncher;
    UrlOpener& urls;
    Clock& clock;
    KeyMonitor& keyMonitor;
    NotificationCenter& notifications;
    HotkeyRecorderHub* recorderHub;
    AudioHardware& audio;
    LevelRecorderFactory levelRecorders;
    MicrophoneManager& microphones;
    OnboardingToast toast;
    // A new settings model for the language chooser (the app knows the settings page's services).
    std::function<SettingsViewModel*(QObject* parent)> settingsModels;
    // What the practice steps (positions 9 and 10) dictate with.
    PracticeStepServices* practice = nullptr;
};

// What the flow's views are handed: the answers' view model and a factory for the models each
// page owns while it is shown (made with the page as parent).
class OnboardingServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(OnboardingViewModel* viewModel READ viewModel CONSTANT)
    Q_PROPERTY(bool onboardingComplete READ onboardingComplete NOTIFY onboardingCompleteChanged)
    Q_PROPERTY(tarrow::PracticeStepServices* practiceServices READ practiceServices CONSTANT)
    Q_PROPERTY(tarrow::OnboardingPreferences* onboardingPreferences READ onboardingPreferences CONSTANT)
public:
    explicit OnboardingServices(OnboardingDependencies dependencies, QObject* parent = nullptr);

    OnboardingViewModel* viewModel() const;
    bool onboardingComplete() const;
    PracticeStepServices* practiceServices() const { return m_deps.practice; }
    OnboardingPreferences* onboardingPreferences() const { return &m_deps.onboarding; }
    // The stored dictation shortcut as the final screen shows it, read when asked.
    Q_INVOKABLE QString hotkeyDisplayText() const;

    Q_INVOKABLE OnboardingVisualCoordinator* createCoordinator(QObject* parent);
    Q_INVOKABLE PermissionsViewModel* createPermissionsModel(QObject* parent);
    Q_INVOKABLE MicrophoneViewModel* createMicrophoneModel(QObject* parent);
    Q_INVOKABLE MicrophoneSelectionViewModel* createMicrophoneSelectionModel(QObject* parent);
    Q_INVOKABLE DictationShortcutViewModel* createShortcutModel(QObject* parent);
    Q_INVOKABLE LanguageOnboardingModel* createLanguageModel(QObject* parent);
    Q_INVOKABLE SettingsViewModel* createSettingsModel(QObject* parent);
    // The style cards' view of the personalization store.
    Q_INVOKABLE PersonalizationStore* createPersonalizationStore(QObject* parent);
    // startAtLastPage: the picker reopens on its casual page (Back from position 2).
    Q_INVOKABLE NewPersonalizationOnboardingViewModel* createPickerModel(bool startAtLastPage,
                                                                         QObject* parent);

    // The microphone step's Next: the shared choice, stored once more.
    Q_INVOKABLE void persistActiveMicrophone();
    // "<site>/privacy-policy" in the browser.
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void completeOnboarding();

Q_SIGNALS:
    void onboardingCompleteChanged();

private:
    OnboardingDependencies m_deps;
};

} // namespace tarrow
