#include "platform/backend/AuthSession.h"

namespace tarrow {

bool AuthSession::isExpired(const QDateTime& now, qint64 marginSeconds) const
{
    return !expiresAt.isValid() || now.addSecs(marginSeconds) >= expiresAt;
}

AuthSession AuthSession::fromTokenReply(const Json& j, const QDateTime& now)
{
    AuthSession s;
    s.accessToken = j.at("access_token").get<QString>();
    s.refreshToken = j.at("refresh_token").get<QString>();
    s.tokenType = json::stringAt(j, "token_type").value_or(QStringLiteral("bearer"));
    s.expiresIn = json::intAt(j, "expires_in").value_or(3600);
    if (auto at = json::intAt(j, "expires_at"))
        s.expiresAt = QDateTime::fromSecsSinceEpoch(*at, Qt::UTC);
    else
        s.expiresAt = now.toUTC().addSecs(s.expiresIn);
    s.user = AuthUser::fromJson(j.at("user"));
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
    return fromTokenReply(j, QDateTime::currentDateTimeUtc());
}

} // namespace tarrow
