#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class Analytics;
class OnboardingPreferences;

// Which onboarding position is shown (0 welcome … 11 final screen). Next and Back save the new
// position and report it; the end of the style pages moves on to 2 without either.
class OnboardingVisualCoordinator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by OnboardingServices")
    Q_PROPERTY(int currentStep READ currentStep NOTIFY currentStepChanged)
    Q_PROPERTY(int totalSteps READ totalSteps CONSTANT)
    Q_PROPERTY(bool hasCompletedPersonalization READ hasCompletedPersonalization NOTIFY
                   hasCompletedPersonalizationChanged)
public:
    static constexpr int kTotalSteps = 11;

    // Reads the saved position once; one outside 0-11 (a damaged file) is clamped into it.
    OnboardingVisualCoordinator(OnboardingPreferences& preferences, Analytics& analytics,
                                QObject* parent = nullptr);

    int currentStep() const { return m_currentStep; }
    int totalSteps() const { return kTotalSteps; }
    bool hasCompletedPersonalization() const { return m_hasCompletedPersonalization; }

    Q_INVOKABLE void nextStep();
    Q_INVOKABLE void previousStep();
    // The style pages ended: position 2, neither saved nor reported.
    Q_INVOKABLE void finishPersonalization();

Q_SIGNALS:
    void currentStepChanged();
    void hasCompletedPersonalizationChanged();

private:
    void moveTo(int step);

    OnboardingPreferences& m_preferences;
    Analytics& m_analytics;
    int m_currentStep = 0;
    bool m_hasCompletedPersonalization = false;
};

} // namespace tarrow
