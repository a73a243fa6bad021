#pragma once

#include "models/TranscriptItem.h"
#include "platform/foundation/Json.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

namespace tarrow {

// A transcript's file form: {"id", "text", "audioURL", "date", "recordingDuration"}; keys without a
// value are left out, unknown keys are ignored.
struct SavedTranscript
{
    QString id;
    QString text;
    std::optional<QUrl> audioURL;
    std::optional<QDateTime> date;
    std::optional<double> recordingDuration;

    Json toJson() const;
    // Throws DecodeError-like std::exception when "id" or "text" is missing or a key has the wrong type.
    static SavedTranscript fromJson(const Json& object);
    static SavedTranscript from(const TranscriptItem& item);
};

} // namespace tarrow
