/*
 * Acts as the factory and facade the onboarding views call. It holds the dependency bundle the app
 * supplies and builds each page's model on demand. Each model gets the calling page as its Qt
 * parent and C++ ownership, so its lifetime follows the page and not the QML collector. It also
 * relays changes of onboarding state from OnboardingPreferences and offers a few small actions:
 * storing the active microphone again, opening the privacy page, reading the hotkey text and
 * marking onboarding complete.
 */
#include "ui/onboarding/OnboardingServices.h"

#include "audio/devices/MicrophoneManager.h"
#include "audio/devices/MicrophoneSelectionViewModel.h"
#include "audio/meter/MicrophoneViewModel.h"
#include "platform/foundation/ProductAddresses.h"
#include "platform/workspace/UrlOpener.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/UserPreferences.h"
#include "ui/onboarding/DictationShortcutViewModel.h"
#include "ui/onboarding/LanguageOnboardingModel.h"
#include "ui/onboarding/NewPersonalizationOnboardingViewModel.h"
#include "ui/onboarding/OnboardingViewModel.h"
#include "ui/onboarding/OnboardingVisualCoordinator.h"
#include "ui/onboarding/PermissionsViewModel.h"

#include <QQmlEngine>

namespace tarrow {

namespace {
// Models handed to QML belong to their page, never to the JavaScript collector.
template <typename T> T* owned(T* object)
{
    // Without this, an object returned to QML from an invokable method with no parent would fall
    // under JavaScript ownership and could be deleted by the engine.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}
} // namespace

OnboardingServices::OnboardingServices(OnboardingDependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // Every state change of OnboardingPreferences is relayed, even one that leaves completion
    // unchanged. The property is simply read again.
    connect(&m_deps.onboarding, &OnboardingPreferences::stateChanged, this,
            &OnboardingServices::onboardingCompleteChanged);
}

bool OnboardingServices::onboardingComplete() const
{
    return m_deps.onboarding.hasCompletedOnboarding();
}

OnboardingViewModel* OnboardingServices::viewModel() const
{
    // Hands out the app's single instance held by reference, so every page shares the same
    // answers.
    return &m_deps.viewModel;
}

OnboardingVisualCoordinator* OnboardingServices::createCoordinator(QObject* parent)
{
    return owned(new OnboardingVisualCoordinator(m_deps.onboarding, m_deps.analytics, parent));
}

PermissionsViewModel* OnboardingServices::createPermissionsModel(QObject* parent)
{
    return owned(new PermissionsViewModel(m_deps.permissions, m_deps.permissionManager, m_deps.clock,
                                          m_deps.relauncher, m_deps.urls, parent));
}

MicrophoneViewModel* OnboardingServices::createMicrophoneModel(QObject* parent)
{
    return owned(new MicrophoneViewModel(m_deps.audio, m_deps.levelRecorders, m_deps.clock, parent));
}

MicrophoneSelectionViewModel* OnboardingServices::createMicrophoneSelectionModel(QObject* parent)
{
    // The meter is made without a parent, then reparented to the selection model so it is
    // destroyed with it. createMicrophoneModel has already marked it C++-owned.
    auto* meter = createMicrophoneModel(nullptr);
    auto* model =
        owned(new MicrophoneSelectionViewModel(m_deps.microphones, m_deps.preferences, meter, parent));
    meter->setParent(model);
    return model;
}

DictationShortcutViewModel* OnboardingServices::createShortcutModel(QObject* parent)
{
    return owned(new DictationShortcutViewModel(m_deps.keyMonitor, m_deps.preferences, m_deps.notifications,
                                                m_deps.recorderHub, m_deps.toast, parent));
}

LanguageOnboardingModel* OnboardingServices::createLanguageModel(QObject* parent)
{
    return owned(new LanguageOnboardingModel(m_deps.preferences, parent));
}

SettingsViewModel* OnboardingServices::createSettingsModel(QObject* parent)
{
    // Returns null to QML when the app supplied no settings factory.
    return m_deps.settingsModels ? owned(m_deps.settingsModels(parent)) : nullptr;
}

PersonalizationStore* OnboardingServices::createPersonalizationStore(QObject* parent)
{
    return owned(new PersonalizationStore(m_deps.personalization, parent));
}

NewPersonalizationOnboardingViewModel* OnboardingServices::createPickerModel(bool startAtLastPage,
                                                                             QObject* parent)
{
    std::optional<NewPersonalizationOnboardingViewModel::Page> start;
    // Without startAtLastPage the optional stays empty, and the picker falls back to its first
    // page.
    if (startAtLastPage) start = NewPersonalizationOnboardingViewModel::Page::casualMessaging;
    return owned(new NewPersonalizationOnboardingViewModel(m_deps.personalization, start, parent));
}

void OnboardingServices::persistActiveMicrophone()
{
    // Passes the currently active input back through setInput. When no input is active, nothing
    // happens.
    if (const auto active = m_deps.microphones.activeInput()) m_deps.microphones.setInput(*active, true);
}

void OnboardingServices::openPrivacyPolicy()
{
    const QUrl address = ProductAddresses::current().page(QStringLiteral("/privacy-policy"));
    // An invalid address is skipped without any message.
    if (address.isValid()) m_deps.urls.open(address);
}

QString OnboardingServices::hotkeyDisplayText() const
{
    // Read from preferences on each call, so a shortcut changed earlier in the flow is shown as it
    // is now.
    return m_deps.preferences.preferences().hotkeyData.displayString();
}

void OnboardingServices::completeOnboarding()
{
    // Completion is stored through OnboardingPreferences, whose stateChanged then fires
    // onboardingCompleteChanged via the constructor's connection.
    m_deps.onboarding.completeOnboarding();
}

} // namespace tarrow
