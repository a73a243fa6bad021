/*
 * Builds the backend row for one dictation and can blank its dictated text first; applyPrivacyMode
 * must run before toJson for the placeholder to reach the row.
 */
#include "account/LogEntry.h"

#include "account/JsonFields.h"

namespace tarrow {

using jsonfields::putOptional;

void LogEntry::applyPrivacyMode()
{
    asrText = privacyPlaceholder();
    llmText = privacyPlaceholder();
    // Assigning llmInputText engages the optional, so after privacy mode "llm_input_text" is
    // always written, even when the entry had none before.
    llmInputText = privacyPlaceholder();
}

Json LogEntry::toJson() const
{
    Json j = Json::object();
    j["id"] = json::uuidString(id);
    j["session_id"] = json::uuidString(sessionId);
    j["timestamp"] = json::isoDateTime(timestamp);
    j["asr_text"] = asrText;
    j["llm_text"] = llmText;
    putOptional(j, "llm_input_text", llmInputText);
    putOptional(j, "asr_time", asrTime);
    putOptional(j, "llm_time", llmTime);
    putOptional(j, "recording_time", recordingTime);
    putOptional(j, "total_pipeline_time", totalPipelineTime);
    j["app_name"] = appName;
    putOptional(j, "window_title", windowTitle);
    putOptional(j, "bundle_id", bundleId);
    // An engaged but empty map still writes "additional_info" as {}; each map entry becomes one
    // string member.
    if (additionalInfo) {
        Json info = Json::object();
        for (auto it = additionalInfo->cbegin(); it != additionalInfo->cend(); ++it)
            info[it.key().toStdString()] = it.value();
        j["additional_info"] = std::move(info);
    }
    putOptional(j, "url", url);
    return j;
}

} // namespace tarrow
