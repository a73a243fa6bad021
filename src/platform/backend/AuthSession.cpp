#include "platform/backend/AuthSession.h"

namespace tarrow {

bool AuthSession::isExpired(const QDateTime& now, qint64 marginSeconds) const
{
    return !expiresAt.isValid() || now.addSecs(marginSeconds) >= expiresAt;
}

namespace {
AuthSession tokensOf(const Json& j)
{
    AuthSession s;
    s.accessToken = j.at("access_token").get<QString>();
    s.refreshToken = j.at("refresh_token").get<QString>();
    s.tokenType = json::stringAt(j, "token_type").value_or(QStringLiteral("bearer"));
    s.expiresIn = json::intAt(j, "expires_in").value_or(3600);
    s.user = AuthUser::fromJson(j.at("user"));
    return s;
}
} // namespace

AuthSession AuthSession::fromTokenReply(const Json& j, const QDateTime& now)
{
    AuthSession s = tokensOf(j);
    // Expiry is measured on our own clock: the server's absolute "expires_at" is off by however far
    // the two clocks disagree, and a clock running ahead would make every token look expired.
    if (!json::intAt(j, "expires_in"))
        if (auto at = json::intAt(j, "expires_at")) {
            s.expiresAt = QDateTime::fromSecsSinceEpoch(*at, Qt::UTC);
            return s;
        }
    s.expiresAt = now.toUTC().addSecs(s.expiresIn);
    return s;
}

Json AuthSession::toStored() const
{
    return Json{{"access_token", accessToken},
                {"refresh_token", refreshToken},
                {"token_type", tokenType},
                {"expires_in", expiresIn},
                {"expires_at", expiresAt.toSecsSinceEpoch()},
                {"user", user.toJson()}};
}

AuthSession AuthSession::fromStored(const Json& j)
{
    // Stored "expires_at" was computed on this machine's clock when the session was granted.
    AuthSession s = tokensOf(j);
    // Without one, expiresAt stays invalid: the session counts as expired and is refreshed.
    if (auto at = json::intAt(j, "expires_at")) s.expiresAt = QDateTime::fromSecsSinceEpoch(*at, Qt::UTC);
    return s;
}

} // namespace tarrow
