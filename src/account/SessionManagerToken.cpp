// The access-token cache of SessionManager.
#include "account/ErrorText.h"
#include "account/SessionManager.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/NotificationCenter.h"

#include <QPointer>

namespace tarrow {

// Routes backend auth events into the token cache. The four session-changing events store the
// session's access token, or clear the cache when the event carries no session (as a sign-out
// does). User updates and password recovery leave the cache as it is.
void SessionManager::handleAuthEvent(AuthChangeEvent event, const std::optional<AuthSession>& session)
{
    switch (event) {
    case AuthChangeEvent::InitialSession:
    case AuthChangeEvent::SignedIn:
    case AuthChangeEvent::TokenRefreshed:
    case AuthChangeEvent::SignedOut:
        cacheJWT(session ? std::optional<QString>(session->accessToken) : std::nullopt);
        break;
    case AuthChangeEvent::UserUpdated:
    case AuthChangeEvent::PasswordRecovery:
        break;
    }
}

void SessionManager::cacheJWT(std::optional<QString> token)
{
    const bool given = token.has_value();
    m_token.set(std::move(token));
    tlog(given ? QStringLiteral("JWT token cached") : QStringLiteral("JWT token cleared"));
}

void SessionManager::clearJWTCache()
{
    m_token.set(std::nullopt);
    tlog(QStringLiteral("JWT token cache cleared - will fetch fresh token on next call"));
}

// Answers from the cache when it holds a token. Otherwise it asks the backend for its session; on
// any failure it refreshes once and asks again. A fetched token is cached only while this manager
// still exists. If the second attempt also fails, the session-expired notification and toast go
// out (again only while the manager exists) and the refresh's error is rethrown to the caller.
QCoro::Task<QString> SessionManager::getJWT()
{
    if (auto cached = m_token.get()) co_return *cached;
    tlog(QStringLiteral("Fetching JWT token (no cache available)"));
    // The manager may be gone when a reply comes back; the client outlives it.
    QPointer<SessionManager> self(this);
    // The backend reference is taken before the first suspension, so the backend calls below do
    // not go through this.
    BackendClient& backend = m_backend;
    try {
        const AuthSession session = co_await backend.session();
        if (self) m_token.set(session.accessToken);
        co_return session.accessToken;
    } catch (...) {
        // Dropped: the refresh below decides.
    }
    tlog(QStringLiteral("Retrying JWT fetch after error"));
    std::exception_ptr failure;
    try {
        co_await backend.refreshSession();
        const AuthSession session = co_await backend.session();
        if (self) m_token.set(session.accessToken);
        co_return session.accessToken;
    } catch (...) {
        failure = std::current_exception();
    }
    tlog(QStringLiteral("Session invalid after refresh attempt - posting SessionExpired"));
    if (self) showSessionExpired();
    std::rethrow_exception(failure);
}

void SessionManager::showSessionExpired()
{
    NotificationCenter::shared().post(QString::fromLatin1(Notifications::SessionExpired));
    showToast({QStringLiteral("Session Expired"), QStringLiteral("Please log in again to continue."),
               ToastKind::error, 5.0});
}

} // namespace tarrow
