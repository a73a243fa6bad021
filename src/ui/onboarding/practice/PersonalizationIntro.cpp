/*
 * Ends the personalization intro. The static helpers tell the dashboard whether to offer the intro
 * and which view to load. finish() sets the completed flag in the store, saves, and then dismisses
 * the alert host. After finish() has run, shouldOffer returns false for that same store.
 */
#include "PersonalizationIntro.h"

#include "overlay/AlertController.h"
#include "preferences/PersonalizationPreferences.h"

namespace tarrow {

PersonalizationIntro::PersonalizationIntro(PersonalizationPreferences& preferences, AlertController& alerts,
                                           QObject* parent)
    : QObject(parent), m_preferences(preferences), m_alerts(alerts)
{
}

bool PersonalizationIntro::shouldOffer(const PersonalizationPreferences& preferences)
{
    return !preferences.preferences().hasCompletedPersonalizationOnboarding;
}

QUrl PersonalizationIntro::viewUrl()
{
    return QUrl(QStringLiteral("qrc:/Tarrow/OnboardingPractice/PersonalizationOnboardingWrapper.qml"));
}

void PersonalizationIntro::finish()
{
    m_preferences.update(
        [](PersonalizationPreferencesData& data) { data.hasCompletedPersonalizationOnboarding = true; });
    // A failed save is logged by the store; the screen closes anyway.
    m_preferences.savePreferences();
    // The alert host closes only after the flag is already in the record, whether or not the save
    // succeeded.
    m_alerts.dismiss();
}

} // namespace tarrow
