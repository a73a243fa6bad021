#pragma once

#include "platform/foundation/Json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace tarrow {

// A group of personalization insights for one application.
struct InsightCluster
{
    QUuid id;
    QUuid userId;
    QString appName;
    QStringList insightIds;
    QString displayString;
    QDateTime createdAt;
    QDateTime updatedAt;

    // createdAt takes no part in equality.
    bool operator==(const InsightCluster& o) const
    {
        return id == o.id && userId == o.userId && appName == o.appName && insightIds == o.insightIds &&
               displayString == o.displayString && updatedAt == o.updatedAt;
    }

    static InsightCluster fromJson(const Json& object);
    Json toJson() const;
};

} // namespace tarrow
