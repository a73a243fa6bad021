/*
 * Serializes an app session's identity, counters and times into the JSON that each "sessions"
 * write sends.
 */
#pragma once

#include "platform/foundation/Json.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

namespace tarrow {

// One row of "sessions": an app session's counters, rewritten whole at every write.
struct SessionEntry
{
    QUuid id;
    QUuid userId;
    QString deviceId;
    QString appVersion;
    int transcriptCount = 0;
    // Empty when no session start was recorded; toJson then leaves out "start_time" rather than
    // sending null.
    std::optional<QDateTime> startTime;
    QDateTime endTime;
    QDateTime updatedAt;

    Json toJson() const
    {
        Json j = Json::object();
        j["id"] = json::uuidString(id);
        j["user_id"] = json::uuidString(userId);
        j["device_id"] = deviceId;
        j["app_version"] = appVersion;
        j["transcript_count"] = transcriptCount;
        if (startTime) j["start_time"] = json::isoDateTime(*startTime);
        // End and update times are always written, unlike the start time.
        j["end_time"] = json::isoDateTime(endTime);
        j["updated_at"] = json::isoDateTime(updatedAt);
        return j;
    }
};

} // namespace tarrow
