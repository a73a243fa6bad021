#pragma once

#include <QDateTime>
#include <QString>

namespace tarrow {

// Where a recording goes: "recording_" + the UTC date and time in ISO 8601 internet form with
// milliseconds + ".opus", inside the application folder's "Recordings" sub-folder.
struct RecordingFileName
{
    static QString fileName(const QDateTime& now);
    static QString path(const QString& recordingsFolder, const QDateTime& now);
};

} // namespace tarrow
