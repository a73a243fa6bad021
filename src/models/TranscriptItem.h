#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

namespace tarrow {

// One saved dictation. The transcript store writes its file; the record itself has no JSON form.
struct TranscriptItem
{
    QString id;
    QString text;
    std::optional<QUrl> audioURL;
    QDateTime date;
    std::optional<double> recordingDuration;

    bool operator==(const TranscriptItem&) const = default;
};

} // namespace tarrow
