#pragma once

#include "platform/foundation/Json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tarrow {

// The body of "submit-bug-report": the three texts always, each optional only when it holds a value.
struct BugReportModel
{
    QString description;
    QString steps;
    QString severity;
    std::optional<QString> userId;
    std::optional<QString> userEmail;
    std::optional<QString> appVersion;
    std::optional<QString> osVersion;

    bool operator==(const BugReportModel&) const = default;

    Json toJson() const;
    // Throws DecodeError when one of the three texts is missing.
    static BugReportModel fromJson(const Json& object);
};

// The severities in the order the form offers them; each is also its own raw value.
const QStringList& bugSeverities();

} // namespace tarrow
