#include "pipeline/TranscriptFiles.h"

#include "pipeline/SavedTranscript.h"
#include "platform/foundation/Errors.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace tarrow::transcriptfiles {

namespace {

QStringList listEntries(const QString& folder, bool jsonOnly, bool* ok)
{
    QDir dir(folder);
    *ok = dir.exists() && dir.isReadable();
    if (!*ok) return {};
    QStringList names = dir.entryList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    if (jsonOnly)
        names.erase(
            std::remove_if(names.begin(), names.end(),
                           [](const QString& n) { return QFileInfo(n).suffix() != QLatin1String("json"); }),
            names.end());
    return names;
}

TranscriptItem loadFile(const Folders& folders, const QString& path, const QDateTime& now)
{
    const auto bytes = fileio::readAll(path);
    if (!bytes)
        throw RuntimeError(
            QStringLiteral("The file “%1” couldn’t be opened.").arg(QFileInfo(path).fileName()));
    const auto parsed = json::tryDecode(*bytes);
    if (!parsed)
        throw RuntimeError(
            QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
    const SavedTranscript saved = SavedTranscript::fromJson(*parsed);
    if (!isValidId(saved.id)) throw RuntimeError(QStringLiteral("The transcript id is not a UUID."));
    TranscriptItem item;
    item.id = saved.id;
    item.text = saved.text;
    item.audioURL = checkedAudio(folders, saved.audioURL);
    item.recordingDuration = saved.recordingDuration;
    if (saved.date) {
        item.date = *saved.date;
    } else {
        const QDateTime born = QFileInfo(path).birthTime();
        item.date = born.isValid() ? born.toUTC() : now;
    }
    return item;
}

// Entries of a folder that does not exist count as gone.
void eraseFolder(const QString& folder, int* removed, int* failed)
{
    if (folder.isEmpty() || !QFileInfo::exists(folder)) return;
    QDir dir(folder);
    if (!dir.isReadable()) {
        ++*failed;
        tlog(QStringLiteral("Error clearing all transcripts: The folder “%1” couldn’t be read.").arg(dir.dirName()));
        return;
    }
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // A link is removed itself, never followed into what it points at.
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                               : QFile::remove(entry.filePath());
        if (gone) {
            ++*removed;
        } else {
            ++*failed;
            tlog(QStringLiteral("Error clearing all transcripts: “%1” couldn’t be removed.").arg(entry.fileName()));
        }
    }
}

} // namespace

bool isValidId(const QString& id)
{
    return id.size() == 36 && !json::parseUuid(id).isNull();
}

QString fileFor(const Folders& folders, const QString& id)
{
    return QDir(folders.transcripts).filePath(id + QStringLiteral(".json"));
}

std::optional<QUrl> checkedAudio(const Folders& folders, const std::optional<QUrl>& url)
{
    if (!url) return std::nullopt;
    if (!url->isLocalFile() || !fileio::isInside(url->toLocalFile(), folders.recordings)) {
        tlog(QStringLiteral("Transcript audio outside the recordings folder ignored"));
        return std::nullopt;
    }
    return url;
}

Loaded load(const Folders& folders, const QDateTime& now)
{
    Loaded out;
    const QStringList names = listEntries(folders.transcripts, true, &out.listed);
    if (!out.listed) {
        tlog(QStringLiteral("Error loading transcripts: The folder “Transcripts” doesn’t exist."));
        return out;
    }
    out.items.reserve(std::size_t(names.size()));
    for (const QString& name : names) {
        try {
            out.items.push_back(loadFile(folders, QDir(folders.transcripts).filePath(name), now));
        } catch (const std::exception& e) {
            // One bad file must not hide the rest of the history.
            tlog(QStringLiteral("Error loading transcripts: %1 (%2 skipped)").arg(describeError(e), name));
        }
    }
    std::stable_sort(out.items.begin(), out.items.end(),
                     [](const TranscriptItem& a, const TranscriptItem& b) { return a.date > b.date; });
    return out;
}

QString write(const QString& path, const QByteArray& bytes)
{
    return fileio::writeAtomically(path, bytes);
}

QString remove(const QString& path, const std::optional<QString>& recording)
{
    QFile file(path);
    if (!file.remove()) return file.errorString();
    if (recording) QFile::remove(*recording);
    return {};
}

Erased eraseAll(const Folders& folders, bool alsoRecordings)
{
    Erased out;
    eraseFolder(folders.transcripts, &out.removed, &out.failed);
    if (alsoRecordings) {
        int recordings = 0;
        eraseFolder(folders.recordings, &recordings, &out.failed);
    }
    return out;
}

void migrateLegacy(const Folders& folders)
{
    if (!folders.legacy || !QFileInfo::exists(*folders.legacy)) return;
    bool ok = false;
    const QStringList names = listEntries(*folders.legacy, true, &ok);
    if (!ok) {
        tlog(QStringLiteral("Error during transcript migration: The folder “Transcripts” couldn’t be read."));
        return;
    }
    for (const QString& name : names) {
        const QString source = QDir(*folders.legacy).filePath(name);
        const QString destination = QDir(folders.transcripts).filePath(name);
        if (QFileInfo::exists(destination)) continue;
        QFile file(source);
        // rename never replaces an existing file, so a file that appeared meanwhile is kept too.
        if (file.rename(destination))
            tlog(QStringLiteral("Migrated transcript file: ") + name);
        else
            tlog(QStringLiteral("Failed to migrate file %1: %2").arg(name, file.errorString()));
    }
    const QStringList left = listEntries(*folders.legacy, false, &ok);
    if (ok && left.isEmpty()) QDir().rmdir(*folders.legacy);
}

} // namespace tarrow::transcriptfiles
