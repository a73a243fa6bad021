#pragma once

#include "account/ToastFunction.h"
#include "models/TranscriptItem.h"
#include "pipeline/SavedTranscript.h"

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
// as no recording. One unreadable file is skipped and logged; it never blanks the history.
class LocalTranscriptSaver : public QObject
{
    Q_OBJECT
public:
    struct Folders
    {
        QString transcripts;           // the application folder + "Transcripts"
        QString recordings;            // the application folder + "Recordings"
        std::optional<QString> legacy; // Documents + "Transcripts", when there is one
    };

    // Creates the transcripts folder (0700) and loads the list.
    LocalTranscriptSaver(Folders folders, Clock& clock, ToastFunction toast, QObject* parent = nullptr);
    // The application's store: "Transcripts" and "Recordings" of the application folder, the legacy
    // folder in Documents.
    static LocalTranscriptSaver& shared();

    const std::vector<TranscriptItem>& transcripts() const { return m_transcripts; }
    const Folders& folders() const { return m_folders; }

    void loadTranscripts();
    // Moves "*.json" files from the legacy folder when no file of that name exists here; never
    // overwrites, never deletes a file. Removes the legacy folder once it is empty. The list is
    // not reloaded.
    void migrateLegacyTranscripts();

    // Writes the file (off the main thread) and then puts item at the front of the list.
    QCoro::Task<> saveTranscript(SavedTranscript transcript, TranscriptItem item);
    // Replaces a listed transcript's text in its file and in the list; false when not listed or
    // the write failed (an unknown id also shows the "Transcript Saving Error" toast).
    bool updateTranscript(const QString& id, const QString& newText);
    // Removes the file, then its recording, then the list entries.
    void deleteTranscript(const QString& id);
    // Removes every file of the folder; the recordings stay.
    void deleteAllTranscripts();

    static bool isValidId(const QString& id);

Q_SIGNALS:
    void transcriptsChanged();

private:
    TranscriptItem loadTranscriptFile(const QString& path) const;
    QString fileFor(const QString& id) const;
    std::optional<QUrl> checkedAudio(const std::optional<QUrl>& url) const;
    void setTranscripts(std::vector<TranscriptItem> items);

    Folders m_folders;
    Clock& m_clock;
    ToastFunction m_toast;
    std::vector<TranscriptItem> m_transcripts;
};

} // namespace tarrow
