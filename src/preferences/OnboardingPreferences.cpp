/*
 * Keeps the onboarding progress in "onboarding.json" and mirrors completion into the settings
 * record. Construction takes over the settings record's completed flag before loading, and writes
 * m_state back when the load does not succeed. Every mutation goes through change, which emits
 * stateWillChange and stateChanged around it; setState only notifies, while setCurrentStep and
 * completeOnboarding also save.
 */
#include "preferences/OnboardingPreferences.h"

#include "models/JsonReader.h"
#include "platform/foundation/Logger.h"
#include "preferences/AppFileManager.h"
#include "preferences/UserPreferences.h"

namespace tarrow {

OnboardingState OnboardingState::fromJson(const Json& object)
{
    JsonReader r(object);
    OnboardingState s;
    s.currentStep = r.required<qint64>("currentStep");
    s.hasCompletedOnboarding = r.required<bool>("hasCompletedOnboarding");
    return s;
}

Json OnboardingState::toJson() const
{
    Json j = Json::object();
    j["currentStep"] = currentStep;
    j["hasCompletedOnboarding"] = hasCompletedOnboarding;
    return j;
}

OnboardingPreferences::OnboardingPreferences(AppFileManager& files, UserPreferences& userPreferences,
                                             QObject* parent)
    : QObject(parent), m_userPreferences(userPreferences),
      m_store(files.preferencesFile(QStringLiteral("onboarding.json")),
              QStringLiteral("Error saving onboarding state: "))
{
    // Migration runs first: while the settings record says onboarding is done, each creation
    // writes step 10 and completed to the file, so the load that follows reads those values back.
    migrateFromUserPreferences();
    loadState();
}

void OnboardingPreferences::migrateFromUserPreferences()
{
    if (!m_userPreferences.preferences().hasCompletedOnboarding) return;
    // Two separate changes, so observers get two pairs of signals.
    change([](OnboardingState& s) { s.hasCompletedOnboarding = true; });
    change([](OnboardingState& s) { s.currentStep = 10; });
    saveState();
}

void OnboardingPreferences::loadState()
{
    const auto result =
        m_store.load<OnboardingState>(&OnboardingState::fromJson, [this](OnboardingState s) { setState(s); });
    // Otherwise whatever m_state holds is written, for example step 0 and not completed on a first
    // start without migration.
    if (result == JsonFileStore::LoadResult::Loaded) return;
    saveState();
    tlog(QStringLiteral("Created default onboarding state"));
}

void OnboardingPreferences::setState(const OnboardingState& state)
{
    change([&state](OnboardingState& s) { s = state; });
}

void OnboardingPreferences::change(const std::function<void(OnboardingState&)>& fn)
{
    Q_EMIT stateWillChange();
    fn(m_state);
    Q_EMIT stateChanged();
}

bool OnboardingPreferences::saveState()
{
    return m_store.save(m_state.toJson());
}

void OnboardingPreferences::setCurrentStep(qint64 step)
{
    change([step](OnboardingState& s) { s.currentStep = step; });
    // Saved at once; the save's result is not passed on.
    saveState();
}

void OnboardingPreferences::completeOnboarding()
{
    change([](OnboardingState& s) { s.hasCompletedOnboarding = true; });
    // The settings record is saved before this store's own file.
    m_userPreferences.update([](Preferences& p) { p.hasCompletedOnboarding = true; });
    m_userPreferences.savePreferences();
    saveState();
    tlog(QStringLiteral("Onboarding marked as completed: %1")
             .arg(m_state.hasCompletedOnboarding ? QStringLiteral("true") : QStringLiteral("false")));
    // Only when a presenter is installed: two pages, each with a next button, for 30 seconds.
    if (m_tutorial) m_tutorial({TutorialStep{true}, TutorialStep{true}}, 30.0);
}

} // namespace tarrow
