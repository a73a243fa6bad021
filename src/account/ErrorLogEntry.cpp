/*
 * Converts an error-log record to JSON in either of two date forms and reads back the local-file
 * form. The same record can therefore serve both the upload and the fallback file.
 */
#include "account/ErrorLogEntry.h"

#include "account/JsonFields.h"

namespace tarrow {

using jsonfields::putOptional;
using jsonfields::requireUuid;

Json ErrorLogEntry::toJson(DateForm form) const
{
    Json j = Json::object();
    j["id"] = json::uuidString(id);
    putOptional(j, "session_id", sessionId);
    // The user id is written only when present.
    if (userId) j["user_id"] = json::uuidString(*userId);
    // ISO-8601 text is for the table and a number of seconds since the 2001 reference is for the
    // file. fromFileJson accepts only the number form.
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
    JsonReader r(j);
    ErrorLogEntry e;
    // The id must be present; requireUuid checks its text and receives the key name for its error.
    e.id = requireUuid(r.required<QString>("id"), "id");
    e.sessionId = r.optional<QString>("session_id");
    if (auto user = r.optional<QString>("user_id")) e.userId = requireUuid(*user, "user_id");
    // The timestamp must be a number, so a record holding ISO text fails this read as a wrong
    // type.
    e.timestamp = json::fromReferenceSeconds(r.required<double>("timestamp"));
    e.error = r.required<QString>("error");
    e.asrText = r.optional<QString>("asr_text");
    e.llmText = r.optional<QString>("llm_text");
    e.asrTime = r.optional<double>("asr_time");
    e.llmTime = r.optional<double>("llm_time");
    e.recordingTime = r.optional<double>("recording_time");
    e.totalPipelineTime = r.optional<double>("total_pipeline_time");
    e.appName = r.optional<QString>("app_name");
    e.windowTitle = r.optional<QString>("window_title");
    e.url = r.optional<QString>("url");
    return e;
}

} // namespace tarrow
