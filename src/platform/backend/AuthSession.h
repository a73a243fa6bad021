#pragma once

#include "platform/backend/AuthUser.h"

#include <QDateTime>
#include <QString>

namespace tarrow {

// A signed-in auth session: the short-lived access token (a JWT sent as bearer), the single-use
// refresh token and when the access token expires.
struct AuthSession
{
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("bearer");
    qint64 expiresIn = 0; // seconds, as granted
    QDateTime expiresAt;  // UTC
    AuthUser user;

    // True when the access token is past expiresAt - marginSeconds at `now`.
    bool isExpired(const QDateTime& now, qint64 marginSeconds = 10) const;

    // The token endpoint's reply; expiresAt is now + "expires_in" (else "expires_at").
    static AuthSession fromTokenReply(const Json& j, const QDateTime& now);
    // The stored form (the keyring entry), round-trips through fromStored.
    Json toStored() const;
    static AuthSession fromStored(const Json& j);
};

} // namespace tarrow
