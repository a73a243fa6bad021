#pragma once

#include "models/JSONValue.h"
#include "platform/foundation/Json.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace tarrow {

// The signed-in user's row of "users". Required columns must be present and of the right type;
// optional ones may be missing or null; columns not named here are ignored.
struct UserModel
{
    QUuid id;
    QString firstName;
    QString lastName;
    qint64 wordsSpoken = 0;
    double wordsPerMinute = 0;
    std::optional<std::vector<qint64>> wordsPerMinuteArray;
    std::optional<QString> email;
    std::optional<QString> role;
    std::optional<QString> company;
    double totalSpeakingTimeSeconds = 0;
    qint64 totalSpeakingSessions = 0;
    std::optional<QString> referralCode;
    std::optional<QUuid> referrerId;
    std::optional<QString> onboardingSource;
    std::optional<QString> onboardingUseCase;
    std::optional<QString> onboardingPrivacyMode;
    std::optional<bool> isAffiliate;
    std::optional<JSONValue> personalization;

    bool operator==(const UserModel&) const = default;

    // Throws DecodeError.
    static UserModel fromJson(const Json& row);
    // Optional fields that are none get no key.
    Json toJson() const;
};

// Another user's short record, from the "get-user-by-id" function.
struct MinimalUserModel
{
    QUuid id;
    QString firstName;
    QString lastName;
    std::optional<QString> email;
    std::optional<bool> isAffiliate;

    bool operator==(const MinimalUserModel&) const = default;

    static MinimalUserModel fromJson(const Json& row);
    Json toJson() const;
};

} // namespace tarrow
