/*
 * Converts rows of the users table to and from UserModel and MinimalUserModel through JsonReader.
 * fromJson reads each column by name: required columns go through r.required and optional ones
 * through r.optional. toJson writes the same column names back, and putOptional leaves out the key
 * of any optional field that is none, so a column missing on the way in is also missing on the way
 * out.
 */
#include "account/UserModel.h"

#include "account/JsonFields.h"

namespace tarrow {

using jsonfields::putOptional;
using jsonfields::requireUuid;

UserModel UserModel::fromJson(const Json& row)
{
    JsonReader r(row);
    UserModel u;
    // The id must be text and must also pass requireUuid, which is given the column name along
    // with the text; referrer_id gets the same check below, but only when it is present.
    u.id = requireUuid(r.required<QString>("id"), "id");
    u.firstName = r.required<QString>("first_name");
    u.lastName = r.required<QString>("last_name");
    u.wordsSpoken = r.required<qint64>("words_spoken");
    u.wordsPerMinute = r.required<double>("words_per_minute");
    // The array is read only when has reports the key, and readArray then reads each element as an
    // integer under the column's name.
    if (r.has("words_per_minute_array"))
        u.wordsPerMinuteArray =
            JsonReader::readArray<qint64>(row.at("words_per_minute_array"), "words_per_minute_array");
    u.email = r.optional<QString>("email");
    u.role = r.optional<QString>("role");
    u.company = r.optional<QString>("company");
    u.totalSpeakingTimeSeconds = r.required<double>("total_speaking_time_seconds");
    u.totalSpeakingSessions = r.required<qint64>("total_speaking_sessions");
    u.referralCode = r.optional<QString>("referral_code");
    if (auto referrer = r.optional<QString>("referrer_id"))
        u.referrerId = requireUuid(*referrer, "referrer_id");
    u.onboardingSource = r.optional<QString>("onboarding_source");
    u.onboardingUseCase = r.optional<QString>("onboarding_use_case");
    // Written as a JSON bool, so a boolean column hands it back as one; older rows hold text.
    if (r.has("onboarding_privacy_mode") && row.at("onboarding_privacy_mode").is_boolean())
        u.onboardingPrivacyMode =
            row.at("onboarding_privacy_mode").get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    else
        u.onboardingPrivacyMode = r.optional<QString>("onboarding_privacy_mode");
    u.isAffiliate = r.optional<bool>("is_affiliate");
    // personalization keeps its whole JSON shape as a JSONValue and is turned back into JSON by
    // that value's own toJson.
    if (r.has("personalization")) u.personalization = JSONValue::fromJson(row.at("personalization"));
    return u;
}

Json UserModel::toJson() const
{
    Json j = Json::object();
    j["id"] = json::uuidString(id);
    j["first_name"] = firstName;
    j["last_name"] = lastName;
    j["words_spoken"] = wordsSpoken;
    j["words_per_minute"] = wordsPerMinute;
    putOptional(j, "words_per_minute_array", wordsPerMinuteArray);
    putOptional(j, "email", email);
    putOptional(j, "role", role);
    putOptional(j, "company", company);
    j["total_speaking_time_seconds"] = totalSpeakingTimeSeconds;
    j["total_speaking_sessions"] = totalSpeakingSessions;
    putOptional(j, "referral_code", referralCode);
    // Written only when set, so a user without a referrer gets no referrer_id key; the UUID goes
    // out in the same string form as id.
    if (referrerId) j["referrer_id"] = json::uuidString(*referrerId);
    putOptional(j, "onboarding_source", onboardingSource);
    putOptional(j, "onboarding_use_case", onboardingUseCase);
    // The privacy mode always goes out as text: a row that held JSON true is read as "true" above
    // and written back as the string "true", not as a bool.
    putOptional(j, "onboarding_privacy_mode", onboardingPrivacyMode);
    putOptional(j, "is_affiliate", isAffiliate);
    if (personalization) j["personalization"] = personalization->toJson();
    return j;
}

// Reads only the five columns the short record holds; any other column in the reply is ignored.
MinimalUserModel MinimalUserModel::fromJson(const Json& row)
{
    JsonReader r(row);
    MinimalUserModel u;
    u.id = requireUuid(r.required<QString>("id"), "id");
    u.firstName = r.required<QString>("first_name");
    u.lastName = r.required<QString>("last_name");
    u.email = r.optional<QString>("email");
    u.isAffiliate = r.optional<bool>("is_affiliate");
    return u;
}

Json MinimalUserModel::toJson() const
{
    Json j = Json::object();
    j["id"] = json::uuidString(id);
    j["first_name"] = firstName;
    j["last_name"] = lastName;
    putOptional(j, "email", email);
    putOptional(j, "is_affiliate", isAffiliate);
    return j;
}

} // namespace tarrow
