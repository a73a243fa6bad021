/*
 * Tracks the visual onboarding step, starting from the stored step clamped to 0..kTotalSteps, and
 * moves it one step at a time. Each move is emitted, stored in OnboardingPreferences and reported
 * to analytics. finishPersonalization instead jumps straight to step 2 without storing or
 * reporting.
 */
#include "ui/onboarding/OnboardingVisualCoordinator.h"

#include "platform/telemetry/Analytics.h"
#include "preferences/OnboardingPreferences.h"

#include <algorithm>

namespace tarrow {

OnboardingVisualCoordinator::OnboardingVisualCoordinator(OnboardingPreferences& preferences,
                                                         Analytics& analytics, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_analytics(analytics),
      m_currentStep(int(std::clamp<qint64>(preferences.currentStep(), 0, kTotalSteps)))
{
}

void OnboardingVisualCoordinator::nextStep()
{
    // At kTotalSteps, Next does nothing, so the step never goes past the end.
    if (m_currentStep >= kTotalSteps) return;
    moveTo(m_currentStep + 1);
}

void OnboardingVisualCoordinator::previousStep()
{
    // The flow never goes back to the welcome screen.
    if (m_currentStep < 2) return;
    moveTo(m_currentStep - 1);
}

void OnboardingVisualCoordinator::finishPersonalization()
{
    if (!m_hasCompletedPersonalization) {
        m_hasCompletedPersonalization = true;
        emit hasCompletedPersonalizationChanged();
    }
    // Sets the field directly instead of using moveTo, so neither the stored step nor analytics is
    // updated.
    if (m_currentStep != 2) {
        m_currentStep = 2;
        emit currentStepChanged();
    }
}

void OnboardingVisualCoordinator::moveTo(int step)
{
    m_currentStep = step;
    emit currentStepChanged();
    // The constructor reads this stored value, so a new coordinator resumes from the last step
    // moved to.
    m_preferences.setCurrentStep(step);
    m_analytics.capture(QStringLiteral("macos_onboarding_step"), {{QStringLiteral("step"), step}});
}

} // namespace tarrow
