/*
 * Keeps the marks of cancelled recordings. mark writes an empty, owner-only file beside the
 * recording and unmark deletes it. sweep deletes the recordings whose marks are older than the
 * cutoff, unless they are kept, and removes those marks.
 */
#include "pipeline/CancelledRecordings.h"

#include "platform/foundation/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarrow::cancelledrecordings {

namespace {
const QString kSuffix = QStringLiteral(".cancelled");
}

QString markFor(const QString& recording)
{
    return recording + kSuffix;
}

bool mark(const QString& recording)
{
    QFile file(markFor(recording));
    // False if either creating the file or restricting its permissions fails.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

void unmark(const QString& recording)
{
    QFile::remove(markFor(recording));
}

Swept sweep(const QString& folder, const QSet<QString>& kept, const QDateTime& markedBefore)
{
    Swept out;
    const QFileInfoList marks = QDir(folder).entryInfoList({QStringLiteral("*") + kSuffix},
                                                           QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& markInfo : marks) {
        // A mark written by this run belongs to a recording whose undo may still come.
        if (!(markInfo.lastModified() < markedBefore)) continue;
        const QString markPath = markInfo.filePath();
        const QFileInfo recording(markPath.chopped(kSuffix.size()));
        // A dangling symlink does not exist by exists(), so isSymLink lets the link itself be
        // deleted.
        if (recording.exists() || recording.isSymLink()) {
            // A kept recording loses only its mark.
            if (kept.contains(recording.canonicalFilePath())) {
                QFile::remove(markPath); // the history keeps it: no longer a cancelled recording
                continue;
            }
            if (!QFile::remove(recording.filePath())) {
                // The mark is left, so the next start tries this recording again.
                ++out.failed;
                continue;
            }
            ++out.removed;
            tlog(QStringLiteral("Deleted the cancelled recording %1 left by an earlier run")
                     .arg(recording.fileName()));
        }
        // Also reached for a mark whose recording is already gone.
        QFile::remove(markPath);
    }
    return out;
}

} // namespace tarrow::cancelledrecordings
