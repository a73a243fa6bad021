/*
 * Builds the recording's file name from the UTC time with milliseconds, then joins it onto the
 * given folder through QDir.
 */
#include "audio/processing/RecordingFileName.h"

#include <QDir>

namespace tarrow {

QString RecordingFileName::fileName(const QDateTime& now)
{
    return QStringLiteral("recording_") + now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")) +
           QStringLiteral(".opus");
}

QString RecordingFileName::path(const QString& recordingsFolder, const QDateTime& now)
{
    return QDir(recordingsFolder).filePath(fileName(now));
}

} // namespace tarrow
