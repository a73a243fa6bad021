#pragma once

#include "models/TranscriptItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace tarrow::transcriptfiles {

// The file work of the transcript store. Every function here runs on a pool thread: it takes plain
// values, touches no QObject and reports through its result (failures are logged here).

struct Folders
{
    QString transcripts;           // the application folder + "Transcripts"
    QString recordings;            // the application folder + "Recordings"
    std::optional<QString> legacy; // Documents + "Transcripts", when there is one
};

struct Loaded
{
    bool listed = false;               // false: the folder could not be read, nothing to publish
    std::vector<TranscriptItem> items; // newest first
};

struct Erased
{
    int removed = 0; // entries of the transcripts folder that went
    int failed = 0;  // entries (of either folder) that would not go, or a folder that would not list
};

// A transcript file larger than this is not read: a dictation's text is a few kilobytes, and one
// stray large file must not hold up the whole history.
constexpr qint64 kMaxTranscriptFileBytes = 1024 * 1024;

bool isValidId(const QString& id);
QString fileFor(const Folders& folders, const QString& id);
// The audio of a file is trusted only inside the recordings folder; anything else is no recording.
std::optional<QUrl> checkedAudio(const Folders& folders, const std::optional<QUrl>& url);

// The "*.json" names of the transcripts folder, most recently modified first; nullopt when the
// folder cannot be read.
std::optional<QStringList> listNewestFirst(const Folders& folders);
// Reads the named files of the transcripts folder, newest first by their dates; one bad, unusual
// or oversized file is logged and skipped. now dates a file that has neither a date nor a creation
// time.
std::vector<TranscriptItem> read(const Folders& folders, const QStringList& names, const QDateTime& now);
// Both: every "*.json" file.
Loaded load(const Folders& folders, const QDateTime& now);
// Replaces the file atomically; empty on success, else the error text.
QString write(const QString& path, const QByteArray& bytes);
// Removes the transcript's file, then (only when that went) its recording, which may fail quietly.
// The recording goes only when its folder, links resolved, lies in the recordings folder. Empty on
// success, else the error text.
QString remove(const Folders& folders, const QString& path, const std::optional<QString>& recording);
// Removes every entry of the transcripts folder (and of the recordings folder too when asked),
// going on past one that will not go. A folder that does not exist counts as emptied.
Erased eraseAll(const Folders& folders, bool alsoRecordings);
// Moves "*.json" files from the legacy folder when no file of that name exists here; removes the
// legacy folder once it is empty.
void migrateLegacy(const Folders& folders);

} // namespace tarrow::transcriptfiles
