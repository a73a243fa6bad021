#pragma once

#include "platform/foundation/Json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tarrow {

// The auth service's user record, as far as the application reads it.
struct AuthUser
{
    QString id; // UUID text as the auth service sends it (lower-case)
    std::optional<QString> email;
    std::optional<QDateTime> emailConfirmedAt;
    Json userMetadata = Json::object(); // "full_name", "name", "firstName", ...
    Json appMetadata = Json::object();  // "provider", ...
    Json raw = Json::object();          // the record as received, for fields not named above

    bool isEmailConfirmed() const { return emailConfirmedAt.has_value(); }

    // Tolerant: unknown keys kept in raw; throws BackendError-free nlohmann errors only when "id" is
    // missing, so callers wrap it.
    static AuthUser fromJson(const Json& j);
    Json toJson() const;
};

} // namespace tarrow
