#include "models/InsightCluster.h"

#include "models/JsonReader.h"

namespace tarrow {

namespace {
QUuid requiredUuid(const JsonReader& r, const char* key)
{
    const QUuid id = json::parseUuid(r.required<QString>(key));
    if (id.isNull()) throw DecodeError(QStringLiteral("\"%1\" is not a UUID").arg(QLatin1String(key)));
    return id;
}
} // namespace

InsightCluster InsightCluster::fromJson(const Json& object)
{
    JsonReader r(object);
    InsightCluster c;
    c.id = requiredUuid(r, "id");
    c.userId = requiredUuid(r, "user_id");
    c.appName = r.required<QString>("app_name");
    for (const auto& s : JsonReader::readArray<QString>(r.required<Json>("insight_ids"), "insight_ids")) c.insightIds << s;
    c.displayString = r.required<QString>("display_string");
    c.createdAt = json::fromReferenceSeconds(r.required<double>("created_at"));
    c.updatedAt = json::fromReferenceSeconds(r.required<double>("updated_at"));
    return c;
}

Json InsightCluster::toJson() const
{
    Json ids = Json::array();
    for (const auto& s : insightIds) ids.push_back(s.toStdString());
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
