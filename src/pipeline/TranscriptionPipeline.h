#pragma once

#include "account/Cancellation.h"
#include "account/ToastFunction.h"
#include "desktop/hotkeys/DictationController.h"
#include "models/AppInfo.h"
#include "models/TranscriptItem.h"
#include "pipeline/PipelineResult.h"
#include "pipeline/RecordingResult.h"
#include "pipeline/TranscriptionStatus.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tarrow {

class Analytics;
class ClockTimer;
class CommandProcessor;
class DefaultProcessor;
class LocalTranscriptSaver;
class OCRManager;
class RecordingManager;
class ResultManager;
class SessionManager;
class TranscriptionProcessor;
class UserPreferences;
class Clock;

// The one controller of a dictation: its published status and mode, start, stop, cancel and undo,
// the length limit (a warning at 450 s, the stop at 480 s), the processing of a recording into
// pasted text, and the failure path that keeps the recording for another try. Main thread only;
// slow work (upload, styler, assistant, context and screen reads) runs as awaited or detached
// tasks that never block it. The key monitor drives it through DictationController.
class TranscriptionPipeline : public QObject, public DictationController
{
    Q_OBJECT
    Q_PROPERTY(int statusKind READ statusKind NOTIFY statusChanged)
    Q_PROPERTY(int modeValue READ modeValue NOTIFY modeChanged)

public:
    struct Hooks
    {
        std::function<void()> hideNotch;       // queued to the main thread by finishDictation
        std::function<void()> recordDictation; // counts one finished dictation
    };

    enum class Sound { start, end, limit };

    // What the controller works with. Every member is required unless marked optional.
    struct Services
    {
        RecordingManager& recordingManager;
        ResultManager& resultManager;
        TranscriptionProcessor& transcriptionProcessor;
        CommandProcessor& commandProcessor;
        DefaultProcessor& defaultProcessor;
        LocalTranscriptSaver& transcripts;
        UserPreferences& preferences;
        SessionManager& session;
        Analytics& analytics;
        Clock& clock;
        ToastFunction toast;
        std::function<void(Sound)> playSound;
        std::function<void()> showNotch;                                   // under the pointer
        std::function<QCoro::Task<std::optional<AppInfo>>()> frontmostApp; // the quick read at start
        std::function<QCoro::Task<std::optional<AppInfo>>()> exploreApp;   // the explorers, in the background
        std::function<QCoro::Task<std::optional<QString>>()> selectedText;
        std::function<QCoro::Task<std::pair<QString, QString>>()> textAroundCaret;
        OCRManager* ocr = nullptr;                                    // optional
        std::function<std::optional<QString>()> activeInputName = {}; // optional
        std::function<bool()> takeAirPodsWarning = {};                // optional; true once per warning
        std::function<QCoro::Task<>()> fetchAnnouncements = {};       // optional
        std::function<double(const QString&)> audioDuration = {};     // seconds; 0 when unreadable
        QString websiteDomain = {};                                   // for the creator toast
    };

    // Status and mode only (no dictation can be started).
    explicit TranscriptionPipeline(Hooks hooks = {}, QObject* parent = nullptr);
    TranscriptionPipeline(Services services, Hooks hooks, QObject* parent = nullptr);
    ~TranscriptionPipeline() override;

    TranscriptionStatus status() const override { return m_status; }
    void setStatus(TranscriptionStatus status);
    TranscriptionMode mode() const override { return m_mode; }
    void setMode(TranscriptionMode mode) override;

    // Queues the end of the current dictation: completed, normal mode, the notch hidden, one
    // dictation counted. A dictation ends once: a second end of it, or the end of one that a newer
    // dictation has replaced, does nothing.
    void finishDictation() { finishDictation(m_dictation); }
    void finishDictation(quint64 dictation);

    int statusKind() const { return int(m_status.kind()); }
    int modeValue() const { return int(m_mode); }

    // --- the dictation (TranscriptionPipelineControl.cpp) ---
    void startRecording();
    void stopRecording();
    void cancelRecording(bool showUndoToast) override;
    QCoro::Task<> cancelRecordingTask(bool showUndoToast);
    void undoCancel();
    void invalidateTimers();

    // The gate both start and stop ask (a deprecated version refuses); allowed until connected.
    void setCheckCanRecord(std::function<bool()> gate) { m_checkCanRecord = std::move(gate); }
    // The warning toast with an Undo button; until connected, a plain warning toast.
    void setShowUndoToast(std::function<void(const QString& title)> show)
    {
        m_showUndoToast = std::move(show);
    }
    // Capture could not start: reported once, and the dictation ends without a file.
    void captureFailed();
    // Capture runs: the start's toasts (creator mode, the first dictation's microphone) show now.
    void captureStarted();

    // --- processing (TranscriptionPipelineProcessing.cpp) ---
    QCoro::Task<> processRecording(RecordingResult result, std::optional<AppInfo> context,
                                   CancelToken cancel = {});
    // Reports the failure and, when `failing` has a file with audio, keeps it as an
    // "ERROR_TRANSCRIBING" transcript: only the recording that failed, never another.
    void handleFailure(std::exception_ptr error, std::optional<RecordingResult> failing = std::nullopt);

    // --- re-transcription (TranscriptionPipelineRetranscribe.cpp) ---
    // Uploads a saved transcript's recording again, styles it and replaces its saved text; nothing
    // is pasted. Throws the upload's error or the time-out, with nothing changed.
    QCoro::Task<> retranscribe(TranscriptItem item);

    const std::optional<AppInfo>& context() const { return m_context; }
    const std::optional<RecordingResult>& recordingResult() const { return m_recordingResult; }
    const std::optional<RecordingResult>& lastCancelledRecording() const { return m_lastCancelledRecording; }
    const std::optional<QString>& previousTranscript() const { return m_previousTranscript; }
    bool isProcessing() const { return m_currentTask != nullptr; }

    static constexpr qint64 kWarningMs = 450'000;
    static constexpr qint64 kTimeoutMs = 480'000;
    // How long a cancelled dictation's recording is kept for its undo: the undo toast's 5 s, with
    // room for a pointer resting on the toast (which pauses it). Then it is deleted.
    static constexpr qint64 kUndoWindowMs = 30'000;

Q_SIGNALS:
    void statusChanged();
    void modeChanged();
    void previousTranscriptChanged();

private:
    struct CurrentTask
    {
        CancelToken cancel = CancelToken::create();
        bool offerUndo = false; // a cancel before the stop's file was ready asked for the undo
        quint64 dictation = 0;  // the dictation it belongs to
    };

    bool canRecord() const { return !m_checkCanRecord || m_checkCanRecord(); }
    void showUndoToast(const QString& title);
    void toast(ToastKind kind, const QString& title, const QString& text, double seconds);
    void play(Sound sound);
    void showStartToasts();
    void warningTimerFired();
    void timeoutTimerFired();
    void startContextCapture();
    QCoro::Task<> stopAndProcess(std::shared_ptr<CurrentTask> task);
    QCoro::Task<> undoProcess(RecordingResult recording);
    QCoro::Task<ActionPipelineResult> runProcessor(QString transcript);
    void keepFailedRecording(const RecordingResult& recording);
    // Keeps a cancelled dictation's recording for the undo. Once its undo window has passed, or a
    // newer cancel has taken its place, it is speech the user threw away: deleted, unless a saved
    // transcript refers to it.
    void keepCancelledRecording(const RecordingResult& recording);
    void discardCancelledRecording(const QString& file);

    Hooks m_hooks;
    TranscriptionStatus m_status = TranscriptionStatus::idle();
    TranscriptionMode m_mode = TranscriptionMode::normal;

    std::optional<Services> m_services;
    std::function<bool()> m_checkCanRecord;
    std::function<void(const QString&)> m_showUndoToast;
    std::optional<AppInfo> m_context;
    std::optional<RecordingResult> m_recordingResult;
    std::optional<RecordingResult> m_lastCancelledRecording;
    QPointer<ClockTimer> m_recordingTimeoutTimer;
    QPointer<ClockTimer> m_recordingWarningTimer;
    std::shared_ptr<CurrentTask> m_currentTask;
    std::optional<QString> m_previousTranscript;
    bool m_isFirstTranscription = true;    // until the first start that passes the gate
    bool m_microphoneToastPending = false; // that start's "Current Microphone", once its capture runs
    bool m_captureFailed = false;
    bool m_startToastsPending = false; // shown once the capture runs
    bool m_startQueued = false;        // startRecording's main-thread part has not run yet
    quint64 m_startGeneration = 0;
    // The dictation under way (or last ended): a start or an undo begins one. A new pipeline counts
    // as one under way, so its first end is not taken for a second.
    quint64 m_dictation = 1;
    quint64 m_endedDictation = 0; // the last one whose end was queued
};

} // namespace tarrow
