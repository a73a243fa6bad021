#pragma once

#include "platform/backend/AuthChangeEvent.h"
#include "platform/backend/AuthSession.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QUuid>

#include <deque>
#include <optional>

namespace tarrow {

class AppViewServices;
class Clock;
class OnboardingPreferences;

// The root view's state: the loader while the sign-in state settles, then sign-in, onboarding or
// the dashboard. Auth events are handled one at a time in arrival order; a signed-in user's row is
// checked, the app session started, the remote configuration loaded and, once onboarding is done,
// the dictation services brought up.
class AppViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(double loaderOpacity READ loaderOpacity NOTIFY stateChanged)
    Q_PROPERTY(double contentOpacity READ contentOpacity NOTIFY stateChanged)
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding NOTIFY stateChanged)
    // "auth", "onboarding" or "dashboard".
    Q_PROPERTY(QString page READ page NOTIFY stateChanged)

public:
    static constexpr qint64 onboardingRecheckMs = 500;
    static constexpr qint64 userQueryIntervalMs = 1000;
    static constexpr int maxUserQueries = 5;
    static constexpr qint64 maxTransportRetryMs = 30000;
    static constexpr qint64 contentDelayMs = 300;

    AppViewModel(AppViewServices& services, OnboardingPreferences& onboarding, Clock& clock,
                 QObject* parent = nullptr);
    ~AppViewModel() override;

    bool isAuthenticated() const { return m_isAuthenticated; }
    bool isLoading() const { return m_isLoading; }
    double loaderOpacity() const { return m_loaderOpacity; }
    double contentOpacity() const { return m_contentOpacity; }
    bool hasCompletedOnboarding() const;
    QString page() const;
    bool dictationServicesStarted() const { return m_servicesStarted; }
    // True while an event is being handled or waits for its turn.
    bool isBusy() const { return m_running || !m_queue.empty(); }

    // An auth event of the backend client, queued behind the one being handled.
    void handleAuthEvent(AuthChangeEvent event, const std::optional<AuthSession>& session);

Q_SIGNALS:
    void stateChanged();
    // After each event that reached the loader has been handled (for tests and benchmarks).
    void eventHandled();

private:
    struct Pending
    {
        AuthChangeEvent event;
        std::optional<AuthSession> session;
    };
    enum class SessionStart { started, rowMissing, sessionRefused };
    QCoro::Task<> drain();
    QCoro::Task<> handle(Pending pending);
    // Throws Superseded when a later event decides the page.
    QCoro::Task<SessionStart> initializeSession(QUuid userId, bool hasCompletedOnboarding);
    bool pageChangeQueued() const;
    void startDictationServices(bool hasCompletedOnboarding);
    void showLoader();
    void hideLoader();
    void onSessionExpired();
    void onOnboardingChanged();
    void set(bool& field, bool value);

    AppViewServices& m_services;
    OnboardingPreferences& m_onboarding;
    Clock& m_clock;
    std::deque<Pending> m_queue;
    bool m_running = false;
    bool m_isAuthenticated = false;
    bool m_isLoading = true;
    double m_loaderOpacity = 1.0;
    double m_contentOpacity = 0.0;
    bool m_servicesStarted = false;
    bool m_lastOnboardingDone = false;
    std::optional<QUuid> m_sessionUser; // whose app session this view started
    quint64 m_loaderGeneration = 0;
    quint64 m_expiredObserver = 0;
};

} // namespace tarrow
