#include "account/SupabaseSessionManager.h"

#include "account/ErrorText.h"
#include "account/RetryWithBackoff.h"
#include "account/SessionManager.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/BackendError.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/NotificationCenter.h"

#include <QPointer>

namespace tarrow {

SupabaseSessionManager::SupabaseSessionManager(BackendClient& backend, SessionManager& session, Clock& clock,
                                               QObject* parent)
    : QObject(parent), m_backend(backend), m_session(session), m_clock(clock)
{
    connect(&session, &SessionManager::startupSequenceFinished, this, [this] {
        setSessionStarted(true);
        startRefreshLoop();
    });
    connect(&session, &SessionManager::appSessionEnded, this, &SupabaseSessionManager::stop);
    // Every sign-out stops the loop, also one that never ends the app session. A refresh token the
    // server refused is the exception: that is an expiry, which the loop itself reports.
    connect(&backend, &BackendClient::authStateChanged, this,
            [this](AuthChangeEvent event, const std::optional<AuthSession>&) {
                if (event == AuthChangeEvent::SignedOut && !m_backend.lastSignOutWasRefusal()) stop();
            });
}

void SupabaseSessionManager::startRefreshLoop()
{
    m_loop.cancel();
    m_loop = CancelToken::create();
    [[maybe_unused]] auto loop = runLoop(m_loop);
}

void SupabaseSessionManager::stop()
{
    m_sessionStarted = false;
    m_loop.cancel();
}

QCoro::Task<> SupabaseSessionManager::runLoop(CancelToken token)
{
    QPointer<SupabaseSessionManager> self(this);
    m_loopRunning = true;
    for (;;) {
        if (!self) co_return;
        if (token.isCancelled() || !m_sessionStarted) break;
        try {
            co_await sleepUnlessCancelled(m_clock, refreshIntervalMs, token);
            tlog(QStringLiteral("Attempting session refresh..."));
            co_await refreshSession(token);
        } catch (...) {
            tlog(QStringLiteral("Session refresh failed: ") + fullErrorText(std::current_exception()));
        }
    }
    if (m_loop.state() == token.state()) m_loopRunning = false;
}

QCoro::Task<> SupabaseSessionManager::refreshSession(CancelToken cancel)
{
    QPointer<SupabaseSessionManager> self(this);
    std::exception_ptr failure;
    try {
        // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
        std::function<QCoro::Task<AuthSession>()> refresh = [this] { return m_backend.refreshSession(); };
        co_await retryWithBackoff<AuthSession>(3, 2.0, refresh, m_clock, cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        // The new token reaches the cache through the auth event the refresh causes.
        if (m_isSessionExpired) {
            m_isSessionExpired = false;
            NotificationCenter::shared().post(QString::fromLatin1(Notifications::SessionRestored));
        }
        co_return;
    }
    // Stopped meanwhile (sign-out): nobody is to be told about this session any more.
    if (cancel.isCancelled() || !m_sessionStarted) std::rethrow_exception(failure);
    if (fullErrorText(failure).contains(QLatin1String(BackendError::sessionMissingCode)) &&
        !m_isSessionExpired) {
        m_isSessionExpired = true;
        NotificationCenter::shared().post(QString::fromLatin1(Notifications::SessionExpired));
        m_session.showToast(
            {QStringLiteral("Session Expired"),
             QStringLiteral("Your session has expired. Please log in again to continue using Tarrow."),
             ToastKind::error, 5.0});
        co_await m_session.endSession();
    }
    std::rethrow_exception(failure);
}

} // namespace tarrow
