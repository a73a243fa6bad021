#include "app/shell/AppViewModel.h"

#include "account/ErrorText.h"
#include "app/shell/AppViewServices.h"
#include "platform/backend/BackendError.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/NotificationCenter.h"
#include "preferences/OnboardingPreferences.h"

#include <QPointer>

namespace tarrow {

namespace {
// A later sign-in state arrived while a session start was still waiting: that one decides.
struct Superseded
{
};

bool changesWhatIsShown(AuthChangeEvent event)
{
    return event == AuthChangeEvent::InitialSession || event == AuthChangeEvent::SignedIn ||
           event == AuthChangeEvent::SignedOut;
}
} // namespace

AppViewModel::AppViewModel(AppViewServices& services, OnboardingPreferences& onboarding, Clock& clock,
                           QObject* parent)
    : QObject(parent), m_services(services), m_onboarding(onboarding), m_clock(clock),
      m_lastOnboardingDone(onboarding.hasCompletedOnboarding())
{
    // One observer for the life of the view, however often the dashboard appears.
    m_expiredObserver = NotificationCenter::shared().addObserver(
        QString::fromLatin1(Notifications::SessionExpired), this, [this](const QVariantMap&) { onSessionExpired(); });
    connect(&m_onboarding, &OnboardingPreferences::stateChanged, this, &AppViewModel::onOnboardingChanged);
}

AppViewModel::~AppViewModel()
{
    NotificationCenter::shared().removeObserver(m_expiredObserver);
}

bool AppViewModel::hasCompletedOnboarding() const
{
    return m_onboarding.hasCompletedOnboarding();
}

QString AppViewModel::page() const
{
    if (!m_isAuthenticated) return QStringLiteral("auth");
    return hasCompletedOnboarding() ? QStringLiteral("dashboard") : QStringLiteral("onboarding");
}

void AppViewModel::handleAuthEvent(AuthChangeEvent event, const std::optional<AuthSession>& session)
{
    m_queue.push_back(Pending{event, session});
    if (!m_running) [[maybe_unused]] auto task = drain();
}

QCoro::Task<> AppViewModel::drain()
{
    QPointer<AppViewModel> self(this);
    m_running = true;
    while (!m_queue.empty()) {
        Pending next = m_queue.front();
        m_queue.pop_front();
        co_await handle(std::move(next));
        if (!self) co_return;
    }
    m_running = false;
}

QCoro::Task<> AppViewModel::handle(Pending pending)
{
    // The access-token cache follows every event through the session manager's own listener.
    if (!changesWhatIsShown(pending.event)) co_return;
    QPointer<AppViewModel> self(this);
    showLoader();

    if (!pending.session) {
        set(m_isAuthenticated, false);
        m_sessionUser.reset();
        [](AppViewServices& services) -> QCoro::Task<> {
            try {
                co_await services.endSession();
            } catch (...) {
            }
        }(m_services);
        hideLoader();
        Q_EMIT eventHandled();
        co_return;
    }

    const QUuid userId(pending.session->user.id);
    // Another user's sign-in: the previous user's app session ends first, with its last row.
    if (m_sessionUser && *m_sessionUser != userId && m_services.sessionStarted()) {
        try {
            co_await m_services.endSession();
        } catch (...) {
        }
        if (!self) co_return;
        m_sessionUser.reset();
    }
    set(m_isAuthenticated, true);
    bool done = hasCompletedOnboarding();
    if (!done) {
        co_await m_clock.sleep(onboardingRecheckMs);
        if (!self) co_return;
        done = hasCompletedOnboarding();
    }
    SessionStart outcome = SessionStart::rowMissing;
    try {
        outcome = co_await initializeSession(userId, done);
    } catch (const Superseded&) {
        // The queued event shows the right page; the loader stays up for it.
        co_return;
    }
    if (!self) co_return;
    if (outcome == SessionStart::started) {
        tlog(QStringLiteral("Hiding loader after initializing session retry."));
        hideLoader();
        Q_EMIT eventHandled();
        co_return;
    }
    tlog(outcome == SessionStart::rowMissing
             ? QStringLiteral("Session initialization failed: User record not found after signup")
             : QStringLiteral("Session initialization failed: The backend refused the session"));
    set(m_isAuthenticated, false);
    hideLoader();
    // Only this device's session: the account may be fine elsewhere.
    try {
        co_await m_services.signOut(QStringLiteral("local"));
    } catch (...) {
    }
    if (!self) co_return;
    Q_EMIT eventHandled();
}

QCoro::Task<AppViewModel::SessionStart> AppViewModel::initializeSession(QUuid userId,
                                                                        bool hasCompletedOnboarding)
{
    if (m_services.sessionStarted()) co_return SessionStart::started;
    QPointer<AppViewModel> self(this);
    int emptyAnswers = 0;
    qint64 transportWait = userQueryIntervalMs;
    // A refused token is refreshed once; refused again after a good refresh, the session is over.
    bool refreshed = false;
    for (;;) {
        bool exists = false;
        bool transportFailed = false;
        bool tokenRefused = false;
        try {
            exists = co_await m_services.userRowExists(userId);
        } catch (const BackendError& e) {
            tokenRefused = e.status() == 401;
            transportFailed = !tokenRefused;
            tlog((tokenRefused ? QStringLiteral("User lookup refused: ")
                               : QStringLiteral("User lookup failed, retrying: ")) +
                 e.localizedDescription());
        } catch (...) {
            transportFailed = true;
            tlog(QStringLiteral("User lookup failed, retrying: ") + describeException(std::current_exception()));
        }
        if (!self) throw Superseded{};
        if (exists) break;
        if (tokenRefused) {
            if (refreshed) co_return SessionStart::sessionRefused;
            refreshed = true;
            bool refused = false;
            try {
                co_await m_services.refreshSession();
            } catch (const BackendError& e) {
                // Only an answer without the server's word on the token is worth another try.
                refused = !e.isTransport() && e.status() < 500 && e.status() != 429;
                transportFailed = !refused;
                if (transportFailed) refreshed = false;
                tlog(QStringLiteral("Session refresh failed: ") + e.fullDescription());
            } catch (...) {
                transportFailed = true;
                refreshed = false;
            }
            if (!self) throw Superseded{};
            if (refused) {
                // A refused grant has forgotten the session: its SIGNED_OUT shows the sign-in page.
                if (pageChangeQueued()) throw Superseded{};
                co_return SessionStart::sessionRefused;
            }
            if (!transportFailed) continue; // a fresh token: ask again at once
        }
        // A failed request says nothing about the row: retry, slower each time, and never give up
        // on it; only answers without the row count towards the limit.
        qint64 wait = userQueryIntervalMs;
        if (transportFailed) {
            wait = transportWait;
            transportWait = std::min(transportWait * 2, maxTransportRetryMs);
        } else {
            ++emptyAnswers;
        }
        co_await m_clock.sleep(wait);
        if (!self) throw Superseded{};
        if (pageChangeQueued()) throw Superseded{};
        if (emptyAnswers >= maxUserQueries) {
            ToastRequest toast;
            toast.title = QStringLiteral("Authentication Error");
            toast.description = QStringLiteral("User not found in database after signup. Please contact ") +
                                m_services.supportEmail();
            toast.kind = ToastKind::error;
            toast.seconds = 3.0;
            m_services.showToast(toast);
            co_return SessionStart::rowMissing;
        }
    }
    m_services.startSession(userId);
    m_sessionUser = userId;
    co_await m_services.loadConfig();
    if (!self) throw Superseded{};
    startDictationServices(hasCompletedOnboarding);
    co_return SessionStart::started;
}

bool AppViewModel::pageChangeQueued() const
{
    for (const Pending& queued : m_queue)
        if (changesWhatIsShown(queued.event)) return true;
    return false;
}

void AppViewModel::startDictationServices(bool hasCompletedOnboarding)
{
    if (!hasCompletedOnboarding || m_servicesStarted) return;
    m_servicesStarted = true;
    m_services.startDictationServices();
}

void AppViewModel::showLoader()
{
    ++m_loaderGeneration;
    m_isLoading = true;
    m_loaderOpacity = 1.0;
    m_contentOpacity = 0.0;
    Q_EMIT stateChanged();
}

void AppViewModel::hideLoader()
{
    m_loaderOpacity = 0.0;
    Q_EMIT stateChanged();
    const quint64 generation = ++m_loaderGeneration;
    m_clock.singleShot(contentDelayMs, this, [this, generation] {
        if (generation != m_loaderGeneration) return;
        m_contentOpacity = 1.0;
        m_isLoading = false;
        // Which page the settled sign-in state shows: the log says where the user stands.
        tlog(QStringLiteral("[Shell] Showing the page: ") + page());
        Q_EMIT stateChanged();
    });
}

void AppViewModel::onSessionExpired()
{
    // Straight back to sign-in, without the loader.
    set(m_isAuthenticated, false);
}

void AppViewModel::onOnboardingChanged()
{
    const bool done = hasCompletedOnboarding();
    const bool finishedNow = done && !m_lastOnboardingDone;
    m_lastOnboardingDone = done;
    Q_EMIT stateChanged();
    // Finishing onboarding brings the dictation services up without a new sign-in event.
    if (finishedNow && m_isAuthenticated && m_services.sessionStarted()) startDictationServices(true);
}

void AppViewModel::set(bool& field, bool value)
{
    if (field == value) return;
    field = value;
    Q_EMIT stateChanged();
}

} // namespace tarrow
