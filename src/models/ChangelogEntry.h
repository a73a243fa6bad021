#pragma once

#include "platform/foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarrow {

// One release-notes row of the backend table "app_versions".
struct ChangelogEntry
{
    qint64 id = 0;
    QString version;
    QString releaseNotes;
    std::optional<QStringList> features;
    std::optional<QStringList> improvements;
    std::optional<QStringList> bugFixes;
    QDateTime createdAt; // the backend's timestamp text, read as a UTC date
    QString status;

    bool operator==(const ChangelogEntry&) const = default;

    // Throws DecodeError: every key but the three lists is required; a list may be missing or null.
    static ChangelogEntry fromJson(const Json& object);
    // The lists are written only when present.
    Json toJson() const;
    // A reply of rows; one bad row fails the whole list.
    static QList<ChangelogEntry> listFromJson(const Json& array);
};

} // namespace tarrow
