#pragma once

#include "platform/backend/AuthChangeEvent.h"
#include "platform/backend/AuthSession.h"
#include "platform/backend/BackendConfig.h"
#include "platform/backend/BackendError.h"
#include "platform/backend/BackendQuery.h"
#include "platform/backend/SessionStore.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>

namespace tarrow::backend {
struct HttpResult;
}

namespace tarrow {

class Clock;

// The reply of a sign-up: the new user, and a session when the backend signs the user in at once
// (no e-mail confirmation required).
struct SignUpResult
{
    AuthUser user;
    std::optional<AuthSession> session;
};

// Kinds of one-time tokens the auth service verifies.
enum class OtpType { Email, Signup, MagicLink, Recovery };

// The hosted-backend client: auth under /auth/v1, tables and remote procedures under /rest/v1,
// edge functions under /functions/v1. Every request carries "apikey" and a bearer: the session's
// access token, or the anon key while signed out. Use it from the main thread. Every call throws
// BackendError on failure.
class BackendClient : public QObject
{
    Q_OBJECT
public:
    BackendClient(BackendConfig config, std::unique_ptr<SessionStore> store, Clock& clock,
                  QObject* parent = nullptr);
    ~BackendClient() override;

    const BackendConfig& config() const { return m_config; }

    // --- session ---
    // Loads the stored session (refreshing it when expired) and emits INITIAL_SESSION once.
    QCoro::Task<> initialize();
    // The session held right now, without any request (may be expired).
    std::optional<AuthSession> currentSession() const { return m_session; }
    // The current session, refreshed first when its access token has expired. Throws
    // sessionMissing when there is none.
    QCoro::Task<AuthSession> session();
    // Trades the stored (or the given) refresh token for a new session; emits TOKEN_REFRESHED.
    // Concurrent calls share one request. A refresh token the server refuses clears the session
    // (SIGNED_OUT); with no session it throws sessionMissing.
    QCoro::Task<AuthSession> refreshSession(std::optional<QString> refreshToken = std::nullopt);

    // --- auth ---
    QCoro::Task<AuthSession> signInWithPassword(const QString& email, const QString& password);
    // Mails a one-time code (and link) to the address.
    QCoro::Task<> signInWithOtp(const QString& email, bool createUser = true,
                                const Json& data = Json::object());
    QCoro::Task<AuthSession> verifyOtp(const QString& email, const QString& token, OtpType type);
    QCoro::Task<AuthSession> verifyTokenHash(const QString& tokenHash, OtpType type);
    QCoro::Task<SignUpResult> signUp(const QString& email, const QString& password,
                                     const Json& data = Json::object(), const QUrl& redirectTo = {});
    QCoro::Task<> resetPasswordForEmail(const QString& email, const QUrl& redirectTo = {});
    // The signed-in user as the server knows it now.
    QCoro::Task<AuthUser> user();
    // Changes attributes of the signed-in user ({"password": ...}, {"data": {...}}); USER_UPDATED.
    QCoro::Task<AuthUser> updateUser(Json attributes);
    // Ends the session on the server ("local": this device) and always forgets it here
    // (SIGNED_OUT). An expired access token is refreshed first, so the server really revokes the
    // session. A server refusal other than an already-gone session is thrown afterwards.
    QCoro::Task<> signOut(const QString& scope = QStringLiteral("local"));
    // Hard-deletes a user through the auth administration. The client holds no service key, so
    // the call goes out with the caller's own credentials and the server decides.
    QCoro::Task<> deleteUser(const QString& userId);

    // Browser OAuth / single sign-on with PKCE (S256). Each call starts a new attempt with a
    // fresh verifier and state and returns the URL to open. extraQuery: e.g. {"connection", id}.
    QUrl signInWithOAuthUrl(const QString& provider, const QUrl& redirectTo,
                            const QList<QPair<QString, QString>>& extraQuery = {},
                            const QString& scopes = {});
    // Completes the pending attempt: the code must be well-formed and the callback's state exactly
    // the attempt's (a missing state never matches). The attempt is used up either way. SIGNED_IN.
    QCoro::Task<AuthSession> exchangeCodeForSession(const QString& code, const QString& state);
    bool hasPendingOAuth() const;
    // Whether the last SIGNED_OUT came from a refresh token the server refused (the session ended
    // on the server) rather than from signOut().
    bool lastSignOutWasRefusal() const;

    // --- data ---
    // (Coroutine arguments are taken by value: a caller's temporaries end before the reply comes.)
    BackendQuery from(const QString& table);
    // POST /rest/v1/rpc/<name>; the raw reply (a boolean, a string, null, an object, an array).
    QCoro::Task<Json> rpc(QString name, Json params = Json::object());
    // POST /functions/v1/<name>; the reply parsed as JSON, or a JSON string when it is not JSON.
    QCoro::Task<Json> invokeFunction(QString name, Json body = Json::object());

Q_SIGNALS:
    // Emitted on the main thread; session is empty for SIGNED_OUT and INITIAL_SESSION without one.
    void authStateChanged(tarrow::AuthChangeEvent event, const std::optional<tarrow::AuthSession>& session);

private:
    friend class BackendQuery;
    struct Private;
    QCoro::Task<Json> executeQuery(BackendQuery query);
    QUrl endpoint(const QString& path, const QString& query = {}) const;
    // One request with "apikey" and the bearer (the anon key when bearer is empty).
    QCoro::Task<backend::HttpResult> call(const char* verb, QString path, QString query, Json body,
                                          std::optional<QString> bearer,
                                          QList<QPair<QByteArray, QByteArray>> extraHeaders);
    // As call(), then a non-2xx status is thrown and the body parsed (empty body: null).
    QCoro::Task<Json> callJson(const char* verb, QString path, QString query, Json body,
                               std::optional<QString> bearer);
    // The session's access token, refreshed first when expired; empty while signed out.
    QCoro::Task<std::optional<QString>> bearerToken();
    QCoro::Task<> setSession(std::optional<AuthSession> session, std::optional<AuthChangeEvent> event);
    AuthSession sessionFromReply(const Json& reply, const QString& path) const;
    QCoro::Task<AuthSession> verify(Json body);

    BackendConfig m_config;
    std::unique_ptr<SessionStore> m_store;
    Clock& m_clock;
    std::optional<AuthSession> m_session;
    bool m_signOutRefused = false; // see lastSignOutWasRefusal()
    bool m_signingOut = false;
    std::unique_ptr<Private> d;
};

} // namespace tarrow
