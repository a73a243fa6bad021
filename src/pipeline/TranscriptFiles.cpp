/*
 * Does the disk work of the transcript store: listing and reading the JSON files of the
 * transcripts folder, writing and removing one, erasing whole folders and moving files out of a
 * legacy folder. load lists names with the most recently modified first. read then parses each
 * file through readBounded, json::tryDecode and SavedTranscript::fromJson, skips any file that
 * throws, and sorts the items by their own dates. A recording URL is kept only when checkedAudio
 * places it inside the recordings folder. remove deletes a recording only after its transcript
 * file has gone.
 */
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

// ok is false when the folder is missing or unreadable, which callers tell apart from an empty
// folder. With jsonOnly, only names with the suffix "json" are kept, in whatever order the file
// system gives.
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

// At most kMaxTranscriptFileBytes of a regular file; a pipe, a device or a larger file is refused
// before anything is read.
QByteArray readBounded(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo(path).isFile())
        throw RuntimeError(QStringLiteral("“%1” is not a regular file.").arg(name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RuntimeError(QStringLiteral("The file “%1” couldn’t be opened.").arg(name));
    // The size of what was opened, and a read bounded again in case it grows meanwhile.
    if (file.size() > kMaxTranscriptFileBytes)
        throw RuntimeError(
            QStringLiteral("The file “%1” is too large (%2 bytes).").arg(name).arg(file.size()));
    // Reading one byte past the limit shows whether the file grew after the size check: with the
    // limit of 1048576, getting 1048577 bytes means too large.
    QByteArray bytes = file.read(kMaxTranscriptFileBytes + 1);
    if (bytes.size() > kMaxTranscriptFileBytes)
        throw RuntimeError(QStringLiteral("The file “%1” is too large.").arg(name));
    if (file.error() != QFileDevice::NoError)
        throw RuntimeError(QStringLiteral("The file “%1” couldn’t be read.").arg(name));
    return bytes;
}

TranscriptItem loadFile(const Folders& folders, const QString& path, const QDateTime& now)
{
    const QByteArray bytes = readBounded(path);
    const auto parsed = json::tryDecode(bytes);
    if (!parsed)
        throw RuntimeError(
            QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
    const SavedTranscript saved = SavedTranscript::fromJson(*parsed);
    // An id that is not a 36-character UUID fails the file like a decoding error, and read skips
    // it.
    if (!isValidId(saved.id)) throw RuntimeError(QStringLiteral("The transcript id is not a UUID."));
    TranscriptItem item;
    item.id = saved.id;
    item.text = saved.text;
    item.audioURL = checkedAudio(folders, saved.audioURL);
    item.recordingDuration = saved.recordingDuration;
    // Without a stored date, the file's creation time in UTC stands in. Where the file system
    // gives none, now is used, so every item has a date to sort by.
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
        tlog(QStringLiteral("Error clearing all transcripts: The folder “%1” couldn’t be read.")
                 .arg(dir.dirName()));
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
            tlog(QStringLiteral("Error clearing all transcripts: “%1” couldn’t be removed.")
                     .arg(entry.fileName()));
        }
    }
}

} // namespace

bool isValidId(const QString& id)
{
    // Both a length of exactly 36 and a non-null parse are needed. A braced UUID has 38 characters
    // and fails the length test whatever parseUuid makes of it.
    return id.size() == 36 && !json::parseUuid(id).isNull();
}

QString fileFor(const Folders& folders, const QString& id)
{
    return QDir(folders.transcripts).filePath(id + QStringLiteral(".json"));
}

std::optional<QUrl> checkedAudio(const Folders& folders, const std::optional<QUrl>& url)
{
    if (!url) return std::nullopt;
    // A non-file URL, or a path that fileio::isInside does not place under the recordings folder,
    // is dropped with a log line, and the transcript loads without audio.
    if (!url->isLocalFile() || !fileio::isInside(url->toLocalFile(), folders.recordings)) {
        tlog(QStringLiteral("Transcript audio outside the recordings folder ignored"));
        return std::nullopt;
    }
    return url;
}

std::optional<QStringList> listNewestFirst(const Folders& folders)
{
    bool listed = false;
    const QStringList names = listEntries(folders.transcripts, true, &listed);
    if (!listed) {
        tlog(QStringLiteral("Error loading transcripts: The folder “Transcripts” doesn’t exist."));
        return std::nullopt;
    }
    // Each name is paired with its modification time in milliseconds. stable_sort with > puts the
    // newest first and keeps the listing order among equal times.
    std::vector<std::pair<qint64, QString>> dated;
    dated.reserve(std::size_t(names.size()));
    for (const QString& name : names)
        dated.emplace_back(
            QFileInfo(QDir(folders.transcripts).filePath(name)).lastModified().toMSecsSinceEpoch(), name);
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList out;
    out.reserve(names.size());
    for (auto& entry : dated)
        out << std::move(entry.second);
    return out;
}

std::vector<TranscriptItem> read(const Folders& folders, const QStringList& names, const QDateTime& now)
{
    std::vector<TranscriptItem> items;
    items.reserve(std::size_t(names.size()));
    for (const QString& name : names) {
        try {
            items.push_back(loadFile(folders, QDir(folders.transcripts).filePath(name), now));
        } catch (const std::exception& e) {
            // One bad file must not hide the rest of the history.
            tlog(QStringLiteral("Error loading transcripts: %1 (%2 skipped)").arg(describeError(e), name));
        }
    }
    // This sort by the transcripts' own dates decides the order. Because it is stable, the
    // modification-time order of the names only breaks ties between equal dates.
    std::stable_sort(items.begin(), items.end(),
                     [](const TranscriptItem& a, const TranscriptItem& b) { return a.date > b.date; });
    return items;
}

Loaded load(const Folders& folders, const QDateTime& now)
{
    Loaded out;
    const auto names = listNewestFirst(folders);
    // An unreadable folder leaves listed false, so callers can tell it from a folder that simply
    // has no transcripts.
    if (!names) return out;
    out.listed = true;
    out.items = read(folders, *names, now);
    return out;
}

QString write(const QString& path, const QByteArray& bytes)
{
    return fileio::writeAtomically(path, bytes);
}

QString remove(const Folders& folders, const QString& path, const std::optional<QString>& recording)
{
    QFile file(path);
    // When the transcript file will not go, its recording is left alone and the error text is
    // returned.
    if (!file.remove()) return file.errorString();
    if (!recording) return {};
    // The path may pass through a link inside the recordings folder that leads anywhere: only the
    // folder as it really is on disk counts. The file itself, when a link, is removed, not followed.
    const QString audio = QDir::cleanPath(QFileInfo(*recording).absoluteFilePath());
    // canonicalFilePath resolves links and is empty for a path that does not exist, so a missing
    // recordings folder or parent keeps the file. The added '/' stops a sibling such as
    // "Recordings2" from passing as inside "Recordings".
    const QString base = QFileInfo(folders.recordings).canonicalFilePath();
    const QString parent = QFileInfo(QFileInfo(audio).absolutePath()).canonicalFilePath();
    if (base.isEmpty() || parent.isEmpty() ||
        !(parent == base || parent.startsWith(base + QLatin1Char('/')))) {
        tlog(QStringLiteral("Recording outside the recordings folder kept"));
        return {};
    }
    QFile::remove(audio);
    return {};
}

Erased eraseAll(const Folders& folders, bool alsoRecordings)
{
    Erased out;
    eraseFolder(folders.transcripts, &out.removed, &out.failed);
    if (alsoRecordings) {
        int recordings = 0;
        // Removed recordings are counted into a local and dropped, so removed counts only
        // transcripts-folder entries, while failures from both folders add to failed.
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
        // A name already present in the transcripts folder stays in the legacy folder, which then
        // is not empty and is kept.
        if (QFileInfo::exists(destination)) continue;
        QFile file(source);
        // rename never replaces an existing file, so a file that appeared meanwhile is kept too.
        if (file.rename(destination))
            tlog(QStringLiteral("Migrated transcript file: ") + name);
        else
            tlog(QStringLiteral("Failed to migrate file %1: %2").arg(name, file.errorString()));
    }
    // This listing takes every entry, not only JSON, so the legacy folder goes only when nothing
    // at all is left in it.
    const QStringList left = listEntries(*folders.legacy, false, &ok);
    if (ok && left.isEmpty()) QDir().rmdir(*folders.legacy);
}

} // namespace tarrow::transcriptfiles
