// Auth calls beyond the session core: one-time codes, sign-up, recovery, the user, sign-out.
#include "platform/backend/BackendClient.h"

#include "platform/backend/internal/HttpCall.h"

#include <QUrl>

namespace tarrow {

namespace {
// Maps each OtpType to the type name the verify endpoint expects; verifyOtp and verifyTokenHash
// both send it as the body's "type".
QString otpTypeName(OtpType type)
{
    switch (type) {
    case OtpType::Email:
        return QStringLiteral("email");
    case OtpType::Signup:
        return QStringLiteral("signup");
    case OtpType::MagicLink:
        return QStringLiteral("magiclink");
    case OtpType::Recovery:
        return QStringLiteral("recovery");
    }
    // Reached only for a value outside the four enumerators, which then sends an empty type.
    return {};
}

QString redirectQuery(const QUrl& redirectTo)
{
    // An empty URL adds no redirect_to parameter at all.
    if (redirectTo.isEmpty()) return {};
    // The fully encoded URL is percent-encoded once more as a whole, so its own ?, & and = stay
    // inside this one parameter value and do not split the outer query.
    return QStringLiteral("redirect_to=") +
           QString::fromLatin1(QUrl::toPercentEncoding(redirectTo.toString(QUrl::FullyEncoded)));
}
} // namespace

QCoro::Task<> BackendClient::signInWithOtp(const QString& email, bool createUser, const Json& data)
{
    // data goes into the body only when non-empty; the bearer is the anon key, since no session
    // exists yet.
    Json body{{"email", email}, {"create_user", createUser}};
    if (!data.empty()) body["data"] = data;
    co_await callJson("POST", QStringLiteral("/auth/v1/otp"), {}, body, std::nullopt);
}

QCoro::Task<AuthSession> BackendClient::verify(Json body)
{
    const QString path = QStringLiteral("/auth/v1/verify");
    // The type is read before body is moved into the request.
    const bool recovery = body.value("type", std::string()) == "recovery";
    const Json reply = co_await callJson("POST", path, {}, std::move(body), std::nullopt);
    AuthSession s = sessionFromReply(reply, path);
    // setSession stores the session and emits SIGNED_IN first, so the PASSWORD_RECOVERY that
    // follows carries the stored m_session.
    co_await setSession(s, AuthChangeEvent::SignedIn);
    if (recovery) Q_EMIT authStateChanged(AuthChangeEvent::PasswordRecovery, m_session);
    co_return s;
}

QCoro::Task<AuthSession> BackendClient::verifyOtp(const QString& email, const QString& token, OtpType type)
{
    Json body{{"type", otpTypeName(type)}, {"email", email}, {"token", token}};
    co_return co_await verify(std::move(body));
}

QCoro::Task<AuthSession> BackendClient::verifyTokenHash(const QString& tokenHash, OtpType type)
{
    Json body{{"type", otpTypeName(type)}, {"token_hash", tokenHash}};
    co_return co_await verify(std::move(body));
}

QCoro::Task<SignUpResult> BackendClient::signUp(const QString& email, const QString& password,
                                                const Json& data, const QUrl& redirectTo)
{
    const QString path = QStringLiteral("/auth/v1/signup");
    Json body{{"email", email}, {"password", password}};
    if (!data.empty()) body["data"] = data;
    const Json reply = co_await callJson("POST", path, redirectQuery(redirectTo), body, std::nullopt);
    // Both reply forms handled below are objects; anything else is a decoding error.
    if (!reply.is_object()) throw BackendError::decoding(path);
    SignUpResult result;
    // An access token in the reply means the account is usable at once: the session is stored,
    // SIGNED_IN is emitted and its user is returned too.
    if (reply.contains("access_token")) {
        result.session = sessionFromReply(reply, path);
        result.user = result.session->user;
        co_await setSession(result.session, AuthChangeEvent::SignedIn);
        co_return result;
    }
    // Without a session the user is either nested under "user" or is the reply itself; a reply
    // fromJson cannot read becomes a decoding error.
    try {
        result.user =
            AuthUser::fromJson(reply.contains("user") && reply["user"].is_object() ? reply["user"] : reply);
    } catch (const Json::exception&) {
        throw BackendError::decoding(path);
    }
    co_return result;
}

QCoro::Task<> BackendClient::resetPasswordForEmail(const QString& email, const QUrl& redirectTo)
{
    Json body{{"email", email}};
    co_await callJson("POST", QStringLiteral("/auth/v1/recover"), redirectQuery(redirectTo), std::move(body),
                      std::nullopt);
}

QCoro::Task<AuthUser> BackendClient::user()
{
    const QString path = QStringLiteral("/auth/v1/user");
    // bearerToken refreshes an expired access token first; while signed out it yields none, and
    // the call fails without a request.
    const auto token = co_await bearerToken();
    if (!token) throw BackendError::sessionMissing(path);
    const Json reply = co_await callJson("GET", path, {}, Json(), token);
    try {
        co_return AuthUser::fromJson(reply);
    } catch (const Json::exception&) {
        throw BackendError::decoding(path);
    }
}

QCoro::Task<AuthUser> BackendClient::updateUser(Json attributes)
{
    const QString path = QStringLiteral("/auth/v1/user");
    const auto token = co_await bearerToken();
    if (!token) throw BackendError::sessionMissing(path);
    const Json reply = co_await callJson("PUT", path, QString(), std::move(attributes), token);
    AuthUser updated;
    try {
        updated = AuthUser::fromJson(reply);
    } catch (const Json::exception&) {
        throw BackendError::decoding(path);
    }
    // The held session takes the server's copy of the user and USER_UPDATED is emitted; with no
    // session held by now, the user is only returned.
    if (m_session) {
        AuthSession s = *m_session;
        s.user = updated;
        co_await setSession(s, AuthChangeEvent::UserUpdated);
    }
    co_return updated;
}

QCoro::Task<> BackendClient::signOut(const QString& scope)
{
    const QString path = QStringLiteral("/auth/v1/logout");
    const QString query = QStringLiteral("scope=") + QString::fromLatin1(QUrl::toPercentEncoding(scope));
    // A failure is kept here rather than thrown at once, so the local session is forgotten before
    // the caller sees it.
    std::exception_ptr failure;
    m_signingOut = true;
    bool signedOutMeanwhile = false;
    if (m_session) {
        try {
            // An expired access token would be refused, and the refresh token would stay valid on
            // the server: refresh first (bearerToken), and once more when the server's clock
            // disagrees with ours.
            std::optional<QString> token = co_await bearerToken();
            std::optional<backend::HttpResult> r;
            // Named: GCC 12 destroys temporaries of a co_await's full expression twice.
            const Json noBody;
            const QList<QPair<QByteArray, QByteArray>> noHeaders;
            // With no token, no request is sent and the session is only forgotten here.
            if (token) r = co_await call("POST", path, query, noBody, token, noHeaders);
            // A 401 gets one refresh and one retry; when the refresh leaves no session, no retry
            // is sent.
            if (r && r->status == 401 && m_session) {
                co_await refreshSession();
                token = m_session ? std::optional<QString>(m_session->accessToken) : std::nullopt;
                r.reset();
                if (token) r = co_await call("POST", path, query, noBody, token, noHeaders);
            }
            // A session the server no longer knows is as good as signed out.
            if (r && !r->ok() && r->status != 401 && r->status != 403 && r->status != 404)
                throw backend::mapError(path, r->status, r->body);
        } catch (const BackendError& e) {
            // A refused grant or a missing session means the session is already gone on the
            // server, so only other errors are kept for rethrowing.
            if (!e.isGrantRefused() && !e.isSessionMissing()) failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception(); // still signed out here, then thrown
        }
        // A refused refresh on the way has already forgotten the session (SIGNED_OUT).
        signedOutMeanwhile = !m_session;
    }
    // Cleared because this SIGNED_OUT comes from signOut(), so lastSignOutWasRefusal() then
    // reports false.
    m_signOutRefused = false;
    m_signingOut = false;
    // Skipped when a refused refresh already emitted SIGNED_OUT, so listeners never get it twice.
    if (!signedOutMeanwhile) co_await setSession(std::nullopt, AuthChangeEvent::SignedOut);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> BackendClient::deleteUser(const QString& userId)
{
    const QString path = QStringLiteral("/auth/v1/admin/users");
    // The id must parse as a UUID and is rewritten in canonical form without braces, so only that
    // form reaches the path; anything else fails with invalidUserId and status 0 before any
    // request.
    const QUuid id = json::parseUuid(userId);
    if (id.isNull())
        throw BackendError(path, 0, QStringLiteral("invalidUserId"), QStringLiteral("Invalid user id."));
    const auto token = co_await bearerToken();
    Json body{{"should_soft_delete", false}};
    const QString target = path + QLatin1Char('/') + id.toString(QUuid::WithoutBraces);
    co_await callJson("DELETE", target, QString(), std::move(body), token);
}

} // namespace tarrow
