#pragma once

#include "platform/foundation/Json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarrow {

// One row of "app_versions" as the version check reads it. Versions carry a one-letter prefix
// ("v1.4.2").
struct AppVersion
{
    qint64 id = 0;
    QString version;
    std::optional<QString> releaseNotes;
    std::optional<QDateTime> createdAt;
    QString status;

    // Throws DecodeError.
    static AppVersion fromJson(const Json& row);
};

// One row of "announcements".
struct AnnouncementData
{
    qint64 id = 0;
    QString message;
    QString severity;
    std::optional<QDateTime> date;
    bool active = false;
    std::optional<QStringList> affectedVersions;

    static AnnouncementData fromJson(const Json& row);
};

} // namespace tarrow
