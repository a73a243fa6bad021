/*
 * Empties the transcripts folder and the recordings folder a LocalTranscriptSaver names, one entry
 * at a time, logging each entry that can't be removed, then has the saver reload so its list
 * matches what is left on disk.
 */
#include "ui/settings/TranscriptEraser.h"

#include "pipeline/LocalTranscriptSaver.h"
#include "platform/foundation/Logger.h"

#include <QDir>
#include <QFileInfo>

namespace tarrow {

namespace {

// Entries of a folder that does not exist count as gone.
bool eraseFolderContents(const QString& folder)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return true;
    bool all = true;
    // Hidden and system entries are listed too, so dotfiles are not left behind; the . and ..
    // entries are left out.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // Real directories go with their contents, while a symbolic link to a directory is removed
        // as a file so that its target is left alone.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                                  : QFile::remove(entry.filePath());
        if (!removed) {
            all = false;
            tlog(QStringLiteral("Error clearing all transcripts: “%1” couldn’t be removed.").arg(entry.fileName()));
        }
    }
    return all;
}

} // namespace

bool eraseAllTranscripts(LocalTranscriptSaver& saver)
{
    const bool transcripts = eraseFolderContents(saver.folders().transcripts);
    // Both results are stored before they are combined, so the recordings folder is emptied even
    // when the transcripts folder was not.
    const bool recordings = eraseFolderContents(saver.folders().recordings);
    saver.loadTranscripts();
    return transcripts && recordings;
}

} // namespace tarrow
