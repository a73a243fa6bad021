#pragma once

#include "platform/foundation/Json.h"

#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace tarrow {

// One person the user has referred, as "get_user_referrals" returns it.
struct ReferralData
{
    QUuid id;                     // "user_id", required, a UUID text
    QString firstName;            // "first_name", required
    QString lastName;             // "last_name", required
    std::optional<QString> email; // "email": missing and null give none

    bool operator==(const ReferralData&) const = default;

    // Throws DecodeError on a missing required key or a bad "user_id".
    static ReferralData fromJson(const Json& object);
    Json toJson() const;
    // The whole reply: one bad record fails it.
    static std::vector<ReferralData> listFromJson(const Json& array);
    QVariantMap toVariant() const;
};

} // namespace tarrow
