/*
 * Converts referral records between the backend's snake_case JSON, the struct, and the camelCase
 * maps that QML reads. Decoding is strict for each record, and a list fails as a whole on its
 * first bad element.
 */
#include "ui/settings/ReferralData.h"

#include "models/JsonReader.h"

namespace tarrow {

ReferralData ReferralData::fromJson(const Json& object)
{
    const JsonReader r(object);
    ReferralData d;
    d.id = uuidOrThrow(r.required<QString>("user_id"), "user_id");
    d.firstName = r.required<QString>("first_name");
    d.lastName = r.required<QString>("last_name");
    d.email = r.optional<QString>("email");
    return d;
}

Json ReferralData::toJson() const
{
    Json j = Json::object();
    j["user_id"] = json::uuidString(id);
    j["first_name"] = firstName;
    j["last_name"] = lastName;
    // An absent email writes no key at all, and fromJson reads that back as none.
    if (email) j["email"] = *email;
    return j;
}

std::vector<ReferralData> ReferralData::listFromJson(const Json& array)
{
    if (!array.is_array()) throw DecodeError(QStringLiteral("expected an array"));
    std::vector<ReferralData> out;
    out.reserve(array.size());
    for (const Json& item : array)
        out.push_back(fromJson(item));
    return out;
}

QVariantMap ReferralData::toVariant() const
{
    // lastName is left out of the QML map, and a missing email becomes an empty string.
    return {{QStringLiteral("id"), json::uuidString(id)},
            {QStringLiteral("firstName"), firstName},
            {QStringLiteral("email"), email.value_or(QString())}};
}

} // namespace tarrow
