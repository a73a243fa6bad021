/*
 * Converts the auth service's user record to and from JSON, keeping the whole record in raw so
 * toJson can write back fields that fromJson never read.
 */
#include "platform/backend/AuthUser.h"

namespace tarrow {

AuthUser AuthUser::fromJson(const Json& j)
{
    AuthUser u;
    u.id = j.at("id").get<QString>();
    u.email = json::stringAt(j, "email");
    if (u.email && u.email->isEmpty()) u.email.reset();
    if (auto confirmed = json::stringAt(j, "email_confirmed_at")) {
        const QDateTime at = json::parseIsoDateTime(*confirmed);
        // An unparsable confirmation time leaves the email unconfirmed rather than failing.
        if (at.isValid()) u.emailConfirmedAt = at;
    }
    if (j.contains("user_metadata") && j["user_metadata"].is_object()) u.userMetadata = j["user_metadata"];
    if (j.contains("app_metadata") && j["app_metadata"].is_object()) u.appMetadata = j["app_metadata"];
    u.raw = j;
    return u;
}

Json AuthUser::toJson() const
{
    // Starting from raw keeps unread keys; the named fields then overwrite their entries.
    Json j = raw.is_object() ? raw : Json::object();
    j["id"] = id;
    if (email) j["email"] = *email;
    if (emailConfirmedAt) j["email_confirmed_at"] = json::isoDateTime(*emailConfirmedAt);
    j["user_metadata"] = userMetadata;
    j["app_metadata"] = appMetadata;
    return j;
}

} // namespace tarrow
