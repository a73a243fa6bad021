#pragma once

#include "platform/foundation/Json.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

namespace tarrow {

// One row of "error_logs". The same record is kept in the local fallback file, where the timestamp
// is a number of seconds since 2001 instead of ISO-8601 text.
struct ErrorLogEntry
{
    QUuid id;
    std::optional<QString> sessionId;
    std::optional<QUuid> userId;
    QDateTime timestamp;
    QString error;
    std::optional<QString> asrText;
    std::optional<QString> llmText;
    std::optional<double> asrTime;
    std::optional<double> llmTime;
    std::optional<double> recordingTime;
    std::optional<double> totalPipelineTime;
    std::optional<QString> appName;
    std::optional<QString> windowTitle;
    std::optional<QString> url;

    enum class DateForm { Iso8601, ReferenceSeconds };
    Json toJson(DateForm form) const;
    // Reads the local file's form; throws DecodeError on a missing key or a wrong type.
    static ErrorLogEntry fromFileJson(const Json& object);
};

} // namespace tarrow
