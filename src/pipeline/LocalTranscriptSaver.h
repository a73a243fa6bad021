#pragma once

#include "account/ToastFunction.h"
#include "models/TranscriptItem.h"
#include "pipeline/CancelledRecordings.h"
#include "pipeline/SavedTranscript.h"
#include "pipeline/TranscriptFiles.h"
#include "platform/foundation/TurnQueue.h"

#include <QCoroTask>
#include <QObject>
#include <optional>
#include <vector>

namespace tarrow {

class Clock;

// The local history of dictations: one "<id>.json" per transcript in "Transcripts", mirrored in a
// list kept newest first and changed on the main thread only. Files are trusted only so far: an id
// must be a UUID (it names the file that a delete removes) and an audio file must lie inside the
// recordings folder (a delete removes it, re-transcription uploads it); any other audio path counts
// as no recording. One unreadable, unusual or oversized file is skipped and logged; it never blanks
// the history.
//
// File work runs on a pool thread. The operations take turns in the order they were called, each
// finishing its file work and its list change before the next one starts, so the list always
// mirrors the files: a save, update or delete that arrives while the start-up load runs lands after
// it, two updates land in order, and a delete after an update wins.
class LocalTranscriptSaver : public QObject
{
    Q_OBJECT
public:
    using Folders = transcriptfiles::Folders;

    struct DeleteAllResult
    {
        int removed = 0; // transcript files that went
        int failed = 0;  // files that would not go (nothing is listed for the files that went)
    };

    // Creates the transcripts folder (0700) and starts loading the list.
    LocalTranscriptSaver(Folders folders, Clock& clock, ToastFunction toast, QObject* parent = nullptr);

    const std::vector<TranscriptItem>& transcripts() const { return m_transcripts; }
    // True once the start-up load has published its list (empty while it runs).
    bool isLoaded() const { return m_loaded; }
    const Folders& folders() const { return m_folders; }

    // Reads the folder again and publishes what it holds. An empty list first gets the
    // kFirstBatch most recently modified files, so a large history never shows blank while the rest
    // is read; a list that is not empty keeps its value until the whole folder is read.
    QCoro::Task<> loadTranscripts();
    static constexpr qsizetype kFirstBatch = 100;
    // Moves "*.json" files from the legacy folder when no file of that name exists here; never
    // overwrites, never deletes a file. Removes the legacy folder once it is empty. The list is
    // not reloaded.
    QCoro::Task<> migrateLegacyTranscripts();

    // Writes the file and then puts item at the front of the list.
    QCoro::Task<> saveTranscript(SavedTranscript transcript, TranscriptItem item);
    // Replaces a listed transcript's text in its file and in the list; false when not listed or
    // the write failed (an unknown id also shows the "Transcript Saving Error" toast).
    QCoro::Task<bool> updateTranscript(QString id, QString newText);
    // Removes the file, then its recording, then the list entries.
    QCoro::Task<> deleteTranscript(QString id);
    // Removes every entry of the transcripts folder (and every recording when asked), going on past
    // one that will not go; the list then holds exactly the transcripts left.
    QCoro::Task<DeleteAllResult> deleteAllTranscripts(bool alsoRecordings = false);

    // Deletes the recordings that cancelled dictations left marked before `markedBefore` (an earlier
    // run ended inside their undo window) and that no listed transcript refers to; a run calls it
    // at its start, so it lands after the load.
    QCoro::Task<cancelledrecordings::Swept> sweepCancelledRecordings(QDateTime markedBefore);

    static bool isValidId(const QString& id) { return transcriptfiles::isValidId(id); }

Q_SIGNALS:
    void transcriptsChanged();
    void loadedChanged();

private:
    void setTranscripts(std::vector<TranscriptItem> items);

    Folders m_folders;
    Clock& m_clock;
    ToastFunction m_toast;
    std::vector<TranscriptItem> m_transcripts;
    bool m_loaded = false;
    TurnQueue m_turns{this};
};

} // namespace tarrow
