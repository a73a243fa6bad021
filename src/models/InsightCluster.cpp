/*
 * Decodes and encodes insight clusters with snake_case keys. Both ids must be UUID text, and
 * timestamps travel as numbers converted by json::fromReferenceSeconds and
 * json::toReferenceSeconds.
 */
#include "models/InsightCluster.h"

#include "models/JsonReader.h"

namespace tarrow {

InsightCluster InsightCluster::fromJson(const Json& object)
{
    JsonReader r(object);
    InsightCluster c;
    c.id = uuidOrThrow(r.required<QString>("id"), "id");
    c.userId = uuidOrThrow(r.required<QString>("user_id"), "user_id");
    c.appName = r.required<QString>("app_name");
    for (const auto& s : JsonReader::readArray<QString>(r.required<Json>("insight_ids"), "insight_ids"))
        c.insightIds << s;
    c.displayString = r.required<QString>("display_string");
    // A timestamp must be a number; an integer value is accepted and read as a double.
    c.createdAt = json::fromReferenceSeconds(r.required<double>("created_at"));
    c.updatedAt = json::fromReferenceSeconds(r.required<double>("updated_at"));
    return c;
}

Json InsightCluster::toJson() const
{
    Json ids = Json::array();
    for (const auto& s : insightIds)
        ids.push_back(s.toStdString());
    Json j = Json::object();
    j["id"] = json::uuidString(id);
    j["user_id"] = json::uuidString(userId);
    j["app_name"] = appName;
    j["insight_ids"] = ids;
    j["display_string"] = displayString;
    j["created_at"] = json::toReferenceSeconds(createdAt);
    j["updated_at"] = json::toReferenceSeconds(updatedAt);
    return j;
}

} // namespace tarrow
