#include "account/ErrorLogEntry.h"

#include <stdexcept>

namespace tarrow {

namespace {
template <typename T>
void putOptional(Json& j, const char* key, const std::optional<T>& value)
{
    if (value) j[key] = *value;
}

// A present key must hold the right type; absent and null mean none.
std::optional<QString> optionalString(const Json& j, const char* key)
{
    if (!j.contains(key) || j[key].is_null()) return std::nullopt;
    return QString::fromStdString(j.at(key).get<std::string>());
}

std::optional<double> optionalDouble(const Json& j, const char* key)
{
    if (!j.contains(key) || j[key].is_null()) return std::nullopt;
    return j.at(key).get<double>();
}

QUuid requireUuid(const QString& text)
{
    const QUuid id = json::parseUuid(text);
    if (id.isNull()) throw std::runtime_error("not a UUID");
    return id;
}
} // namespace

Json ErrorLogEntry::toJson(DateForm form) const
{
    Json j = Json::object();
    j["id"] = json::uuidString(id);
    putOptional(j, "session_id", sessionId);
    if (userId) j["user_id"] = json::uuidString(*userId);
    if (form == DateForm::Iso8601)
        j["timestamp"] = json::isoDateTime(timestamp);
    else
        j["timestamp"] = json::toReferenceSeconds(timestamp);
    j["error"] = error;
    putOptional(j, "asr_text", asrText);
    putOptional(j, "llm_text", llmText);
    putOptional(j, "asr_time", asrTime);
    putOptional(j, "llm_time", llmTime);
    putOptional(j, "recording_time", recordingTime);
    putOptional(j, "total_pipeline_time", totalPipelineTime);
    putOptional(j, "app_name", appName);
    putOptional(j, "window_title", windowTitle);
    putOptional(j, "url", url);
    return j;
}

ErrorLogEntry ErrorLogEntry::fromFileJson(const Json& j)
{
    if (!j.is_object()) throw std::runtime_error("not an object");
    ErrorLogEntry e;
    e.id = requireUuid(QString::fromStdString(j.at("id").get<std::string>()));
    e.sessionId = optionalString(j, "session_id");
    if (auto user = optionalString(j, "user_id")) e.userId = requireUuid(*user);
    e.timestamp = json::fromReferenceSeconds(j.at("timestamp").get<double>());
    e.error = QString::fromStdString(j.at("error").get<std::string>());
    e.asrText = optionalString(j, "asr_text");
    e.llmText = optionalString(j, "llm_text");
    e.asrTime = optionalDouble(j, "asr_time");
    e.llmTime = optionalDouble(j, "llm_time");
    e.recordingTime = optionalDouble(j, "recording_time");
    e.totalPipelineTime = optionalDouble(j, "total_pipeline_time");
    e.appName = optionalString(j, "app_name");
    e.windowTitle = optionalString(j, "window_title");
    e.url = optionalString(j, "url");
    return e;
}

} // namespace tarrow
