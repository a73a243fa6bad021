/*
 * Holds the dictation's status and mode, ends each dictation once, and keeps the most recently
 * cancelled recording for an undo window before deleting its file. finishDictation ignores a
 * dictation that is not the current one or has already ended. It runs the status, mode and hook
 * updates on the main thread. keepCancelledRecording marks the recording and arms a kUndoWindowMs
 * timer. If the same recording is still the kept one when the timer fires,
 * discardCancelledRecording unmarks it and deletes it, unless a saved transcript still points at
 * it.
 */
#include "pipeline/TranscriptionPipeline.h"

#include "pipeline/CancelledRecordings.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace tarrow {

TranscriptionPipeline::TranscriptionPipeline(Hooks hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks))
{
}

TranscriptionPipeline::TranscriptionPipeline(Services services, Hooks hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_services(std::move(services))
{
}

TranscriptionPipeline::~TranscriptionPipeline()
{
    invalidateTimers();
}

void TranscriptionPipeline::setStatus(TranscriptionStatus status)
{
    m_status = std::move(status);
    Q_EMIT statusChanged();
}

void TranscriptionPipeline::setMode(TranscriptionMode mode)
{
    m_mode = mode;
    Q_EMIT modeChanged();
}

void TranscriptionPipeline::finishDictation(quint64 dictation)
{
    // A stale number, or a repeat for a dictation already ended, is logged and dropped, so
    // completion and the hooks run at most once per dictation.
    if (dictation != m_dictation || dictation == m_endedDictation) {
        tlog(QStringLiteral("Dictation %1 has already ended; not ending it again").arg(dictation));
        return;
    }
    m_endedDictation = dictation;
    runOnMain(
        [this] {
            setStatus(TranscriptionStatus::completed());
            setMode(TranscriptionMode::normal);
            if (m_hooks.hideNotch) runOnMain(m_hooks.hideNotch, this);
            if (m_hooks.recordDictation) m_hooks.recordDictation();
        },
        this);
}

void TranscriptionPipeline::keepCancelledRecording(const RecordingResult& recording)
{
    // An earlier cancelled recording with a different file loses its undo here and is discarded at
    // once; a repeat of the same file is only replaced.
    if (m_lastCancelledRecording && m_lastCancelledRecording->opusURL &&
        m_lastCancelledRecording->opusURL != recording.opusURL)
        discardCancelledRecording(*m_lastCancelledRecording->opusURL); // no undo reaches it any more
    m_lastCancelledRecording = recording;
    if (!recording.opusURL || !m_services) return;
    // Known as cancelled to the next start too, should this run end inside the window.
    if (!cancelledrecordings::mark(*recording.opusURL))
        tlog(QStringLiteral("Could not mark the cancelled recording %1")
                 .arg(QFileInfo(*recording.opusURL).fileName()));
    m_services->clock.singleShot(kUndoWindowMs, this, [this, file = *recording.opusURL] {
        // Undone (taken for processing) or replaced by a newer cancel: not this window's to end.
        if (!m_lastCancelledRecording || m_lastCancelledRecording->opusURL != file) return;
        m_lastCancelledRecording.reset();
        discardCancelledRecording(file);
    });
}

void TranscriptionPipeline::discardCancelledRecording(const QString& file)
{
    cancelledrecordings::unmark(file);
    // The file is unmarked first in every case, then kept when any transcript in the store refers
    // to it by the same local path.
    for (const TranscriptItem& item : m_services->transcripts.transcripts())
        if (item.audioURL && item.audioURL->toLocalFile() == file) return; // the history keeps it
    if (QFile::remove(file))
        tlog(QStringLiteral("Deleted the cancelled recording %1 after its undo window")
                 .arg(QFileInfo(file).fileName()));
}

} // namespace tarrow
