#pragma once

#include "platform/foundation/Json.h"
#include "preferences/JsonFileStore.h"

#include <QList>
#include <QObject>
#include <functional>

namespace tarrow {

class AppFileManager;
class UserPreferences;

// "onboarding.json": how far the user has come through onboarding. Every key is required.
struct OnboardingState
{
    qint64 currentStep = 0;
    bool hasCompletedOnboarding = false;

    bool operator==(const OnboardingState&) const = default;

    static OnboardingState fromJson(const Json& object);
    Json toJson() const;
};

// The onboarding progress store. Each creation first takes over the settings record's older
// onboarding flag, then loads; a missing or unreadable file gets the value in memory.
class OnboardingPreferences : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 currentStep READ currentStep NOTIFY stateChanged)
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding NOTIFY stateChanged)
public:
    // One page of the tutorial shown after onboarding (its content is left empty here).
    struct TutorialStep
    {
        bool hasNextButton = true;
    };
    // Shows the post-onboarding tutorial; returns at once. The onboarding pages install it.
    using TutorialPresenter = std::function<void(const QList<TutorialStep>& steps, double seconds)>;

    OnboardingPreferences(AppFileManager& files, UserPreferences& userPreferences, QObject* parent = nullptr);

    const OnboardingState& state() const { return m_state; }
    // Notifies observers and saves nothing.
    void setState(const OnboardingState& state);
    qint64 currentStep() const { return m_state.currentStep; }
    bool hasCompletedOnboarding() const { return m_state.hasCompletedOnboarding; }
    QString preferencesFileURL() const { return m_store.path(); }

    bool saveState();
    Q_INVOKABLE void setCurrentStep(qint64 step);
    // Marks onboarding done here and in the settings record, saves both, then starts the tutorial.
    Q_INVOKABLE void completeOnboarding();

    void setTutorialPresenter(TutorialPresenter presenter) { m_tutorial = std::move(presenter); }

Q_SIGNALS:
    void stateWillChange();
    void stateChanged();

private:
    void migrateFromUserPreferences();
    void loadState();
    void change(const std::function<void(OnboardingState&)>& fn);

    UserPreferences& m_userPreferences;
    JsonFileStore m_store;
    OnboardingState m_state;
    TutorialPresenter m_tutorial;
};

} // namespace tarrow
