#pragma once

#include "platform/foundation/Json.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUuid>
#include <optional>

namespace tarrow {

// One row of "transcript_logs", built by the pipeline after every finished dictation.
// Optional fields that are absent get no key at all (never null).
struct LogEntry
{
    QUuid id;
    QUuid sessionId;
    QDateTime timestamp;
    QString asrText;
    QString llmText;
    std::optional<QString> llmInputText;
    std::optional<double> asrTime;
    std::optional<double> llmTime;
    std::optional<double> recordingTime;
    std::optional<double> totalPipelineTime;
    QString appName;
    std::optional<QString> windowTitle;
    std::optional<QString> bundleId;
    std::optional<QMap<QString, QString>> additionalInfo;
    std::optional<QString> url;

    // The text stored instead of dictated text while privacy mode is on.
    static QString privacyPlaceholder() { return QStringLiteral("N/A (Privacy Mode)"); }
    // Replaces the three text fields with the placeholder.
    void applyPrivacyMode();

    // The backend row: UUIDs as upper-case text, the timestamp as ISO-8601.
    Json toJson() const;
};

} // namespace tarrow
