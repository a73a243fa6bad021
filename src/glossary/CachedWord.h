#pragma once

#include "platform/foundation/Json.h"

#include <QDateTime>
#include <QString>

namespace tarrow {

// One candidate word of the auto-learned dictionary: how often and when it was seen.
struct CachedWord
{
    QString word;
    qint64 occurrenceCount = 0;
    QDateTime firstSeen;
    QDateTime lastSeen;

    // Dates are numbers of seconds since 2001-01-01.
    Json toJson() const;
    // Throws DecodeError when a key is missing or has the wrong type.
    static CachedWord fromJson(const Json& object);
};

} // namespace tarrow
