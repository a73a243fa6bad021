/*
 * Builds addresses under the web API's base URL and sends the email-invite request with the
 * session's access token. sendEmailInvite first gets the token, then posts the invite body through
 * AuthHelpers::makeRequest and hands back the reply's message. Every failure along the way is
 * logged and becomes nullopt.
 */
#include "account/VercelRequests.h"

#include "account/AuthHelpers.h"
#include "account/RequestBodies.h"
#include "account/SessionManager.h"
#include "platform/backend/BackendConfig.h"
#include "platform/foundation/Logger.h"

namespace tarrow {

QUrl VercelRequests::baseUrl()
{
    // The process's own setting (the embedded backend's), else the environment, else the product's.
    return BackendConfig::fromEnvironment().webApiBaseUrl;
}

// path must begin with "/", since none is added: a base path "/api/v1/" with
// "/referrals/send-email-invite" loses its trailing slash and gives
// "/api/v1/referrals/send-email-invite", with no double slash.
QUrl VercelRequests::url(const QString& path)
{
    QUrl u = baseUrl();
    QString basePath = u.path();
    if (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
    u.setPath(basePath + path);
    return u;
}

QCoro::Task<std::optional<QString>> VercelRequests::sendEmailInvite(QString email, SessionManager& session)
{
    const QUrl target = url(QStringLiteral("/referrals/send-email-invite"));
    QString token;
    // A getJWT that throws and one that returns an empty token are handled alike: both log the
    // network-failed text and return nullopt without sending anything.
    try {
        token = co_await session.getJWT();
    } catch (...) {
        token.clear();
    }
    if (token.isEmpty()) {
        tlog(QStringLiteral("!! Unable to send email invite - %1 !!")
                 .arg(NetworkError::networkFailed().localizedDescription()));
        co_return std::nullopt;
    }
    try {
        AuthHelpers::Headers headers;
        headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token});
        const Json body = VercelEmailInviteRequestBody{email}.toJson();
        // An Error thrown by the request is logged in the catch below, and the function returns
        // nullopt; exceptions of other types are not caught here.
        const auto reply = co_await AuthHelpers::makeRequest<VercelStandardResponse>(
            session.crashReporter(), target, true, headers, body);
        tlog(QStringLiteral("Email invite sent successfully: ") + reply.message);
        co_return reply.message;
    } catch (const Error& e) {
        tlog(QStringLiteral("!! Unable to send email invite - %1 !!").arg(e.localizedDescription()));
    }
    co_return std::nullopt;
}

} // namespace tarrow
