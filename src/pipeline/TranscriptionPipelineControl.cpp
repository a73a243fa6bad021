// Start, stop, cancel and undo of a dictation, its length limit, sounds and toasts.
#include "pipeline/TranscriptionPipeline.h"

#include "account/SessionManager.h"
#include "pipeline/CancelledRecordings.h"
#include "pipeline/RecordingManager.h"
#include "pipeline/ocr/OCRManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"
#include "preferences/UserPreferences.h"

#include <QCoroFuture>
#include <QUrl>

namespace tarrow {

namespace {

// "MacBook Pro Microphone" from "macbook pro  microphone".
QString capitaliseWords(const QString& name)
{
    QStringList words = name.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

} // namespace

void TranscriptionPipeline::toast(ToastKind kind, const QString& title, const QString& text, double seconds)
{
    if (!m_services || !m_services->toast) return;
    ToastRequest request{title, text, kind, seconds};
    runOnMain([show = m_services->toast, request] { show(request); }, this);
}

void TranscriptionPipeline::play(Sound sound)
{
    if (m_services && m_services->playSound) m_services->playSound(sound);
}

void TranscriptionPipeline::showUndoToast(const QString& title)
{
    if (m_showUndoToast) {
        runOnMain([show = m_showUndoToast, title] { show(title); }, this);
        return;
    }
    toast(ToastKind::warning, title, QStringLiteral("Not on accident? Tap to undo."), 5.0);
}

void TranscriptionPipeline::startRecording()
{
    Q_ASSERT(m_services);
    if (!canRecord()) {
        runOnMain([this] { setStatus(TranscriptionStatus::idle()); }, this);
        return;
    }
    m_captureFailed = false;
    ++m_dictation;
    const quint64 generation = ++m_startGeneration;
    m_startQueued = true;
    runOnMain(
        [this, generation] {
            m_startQueued = false;
            setStatus(TranscriptionStatus::initializing());
            if (m_services->showNotch) runOnMain(m_services->showNotch, this);
            m_context.reset();
            // The quick read of the application in front; the explorers' fuller record replaces it.
            if (m_services->frontmostApp) {
                [](QPointer<TranscriptionPipeline> self, quint64 generation,
                   std::function<QCoro::Task<std::optional<AppInfo>>()> read) -> QCoro::Task<> {
                    auto reading = read();
                    std::optional<AppInfo> app = co_await std::move(reading);
                    if (self && self->m_startGeneration == generation && !self->m_context)
                        self->m_context = app;
                }(this, generation, m_services->frontmostApp);
            }
            m_services->recordingManager.startRecording();
        },
        this);
    if (m_services->preferences.preferences().audioRecordingSounds) play(Sound::start);
    // A toast's window and its first frame hold the UI thread, which the capture's start passes
    // through twice: the start toasts follow once the capture runs.
    m_startToastsPending = true;
    // Only the first start after launch names the microphone, also when its capture fails.
    m_microphoneToastPending = std::exchange(m_isFirstTranscription, false);
    if (m_microphoneToastPending) tlog(QStringLiteral("Is first transcription detected."));

    // A timer left by an earlier start would stop this recording early.
    invalidateTimers();
    QPointer<TranscriptionPipeline> self(this);
    m_recordingWarningTimer = m_services->clock.singleShot(kWarningMs, this, [self] {
        if (self)
            runOnMain(
                [self] {
                    if (self) self->warningTimerFired();
                },
                self);
    });
    m_recordingTimeoutTimer = m_services->clock.singleShot(kTimeoutMs, this, [self] {
        if (self)
            runOnMain(
                [self] {
                    if (self) self->timeoutTimerFired();
                },
                self);
    });
    startContextCapture();
}

void TranscriptionPipeline::captureStarted()
{
    if (std::exchange(m_startToastsPending, false)) showStartToasts();
}

void TranscriptionPipeline::showStartToasts()
{
    const Preferences& prefs = m_services->preferences.preferences();
    if (prefs.creatorMode) {
        QString text = prefs.customToastText;
        if (text.isEmpty()) {
            const auto& user = m_services->session.currentUser();
            text = m_services->websiteDomain + QStringLiteral("/?ref=") +
                   (user && user->referralCode ? *user->referralCode : QString());
        }
        toast(ToastKind::info, QStringLiteral("Dictating with Tarrow Rozaz"), text, 4.0);
    }
    if (std::exchange(m_microphoneToastPending, false)) {
        const std::optional<QString> input =
            m_services->activeInputName ? m_services->activeInputName() : std::nullopt;
        if (input) toast(ToastKind::info, QStringLiteral("Current Microphone"), capitaliseWords(*input), 3.0);
    }
}

void TranscriptionPipeline::startContextCapture()
{
    // Nobody waits for this: processing uses whatever context holds when it begins.
    [](QPointer<TranscriptionPipeline> self, quint64 generation) -> QCoro::Task<> {
        if (!self) co_return;
        if (OCRManager* ocr = self->m_services->ocr) {
            QFuture<void> capture = ocr->captureScreenText();
            co_await capture;
            if (!self) co_return;
        }
        if (self->m_services->exploreApp) {
            auto explore = self->m_services->exploreApp();
            std::optional<AppInfo> app = co_await std::move(explore);
            if (!self) co_return;
            if (app && self->m_startGeneration == generation) self->m_context = std::move(app);
        }
        if (self->m_services->fetchAnnouncements) self->m_services->fetchAnnouncements();
    }(this, m_startGeneration);
}

void TranscriptionPipeline::warningTimerFired()
{
    if (m_status != TranscriptionStatus::Kind::recording) return;
    toast(ToastKind::warning, QStringLiteral("Recording Timeout Warning"),
          QStringLiteral("Recording will automatically stop in 30 seconds"), 5.0);
}

void TranscriptionPipeline::timeoutTimerFired()
{
    if (m_status != TranscriptionStatus::Kind::recording) return;
    toast(ToastKind::success, QStringLiteral("Recording Timeout"),
          QStringLiteral("Recording automatically stopped after %1 minutes").arg(8), 4.0);
    play(Sound::limit);
    stopRecording();
}

void TranscriptionPipeline::invalidateTimers()
{
    for (QPointer<ClockTimer>* timer : {&m_recordingTimeoutTimer, &m_recordingWarningTimer}) {
        if (*timer) {
            (*timer)->stop();
            (*timer)->deleteLater();
        }
        *timer = nullptr;
    }
}

void TranscriptionPipeline::captureFailed()
{
    m_startToastsPending = false;
    m_microphoneToastPending = false;
    if (!m_services || !m_services->recordingManager.isRecording()) return;
    m_captureFailed = true;
    invalidateTimers();
    toast(ToastKind::error, QStringLiteral("Error Recording"),
          QStringLiteral("Unable to record to file. Please check your microphone input settings."), 5.0);
    m_services->recordingManager.stopRecording(); // nothing was captured; only the clock is reset
    finishDictation();
}

void TranscriptionPipeline::stopRecording()
{
    Q_ASSERT(m_services);
    invalidateTimers(); // at once: a queued one could end the timers of a start right after
    if (m_captureFailed) {
        m_captureFailed = false; // reported when it happened
        return;
    }
    if (m_startQueued) {
        // The start is still queued behind this call: the stop follows it.
        runOnMain([this] { stopRecording(); }, this);
        return;
    }
    if (!m_services->recordingManager.isRecording()) {
        // Nothing runs (cancelled, or never started): there is nothing to process or report.
        tlog(QStringLiteral("Stop without a running recording; ignored"));
        return;
    }
    if (!canRecord()) {
        // Refused, but the microphone never stays open: the capture ends unprocessed.
        if (m_services->recordingManager.isRecording()) m_services->recordingManager.stopRecording();
        finishDictation();
        return;
    }
    runOnMain([this] { setStatus(TranscriptionStatus::transcribing()); }, this);
    if (m_services->preferences.preferences().audioRecordingSounds) play(Sound::end);
    if (m_services->takeAirPodsWarning && m_services->takeAirPodsWarning())
        toast(ToastKind::error, QStringLiteral("⚠️ AirPods Detected (Quality Degradation)"),
              QStringLiteral("For best results, please switch to another microphone."), 10.0);
    auto task = std::make_shared<CurrentTask>();
    task->dictation = m_dictation;
    m_currentTask = task;
    m_recordingResult.reset(); // a cancel before this stop has its file must not take the last one
    stopAndProcess(task);
}

QCoro::Task<> TranscriptionPipeline::stopAndProcess(std::shared_ptr<CurrentTask> task)
{
    QPointer<TranscriptionPipeline> self(this);
    RecordingResult result;
    try {
        auto stop = m_services->recordingManager.stopRecording();
        result = co_await std::move(stop);
    } catch (...) {
        if (!self) co_return;
        if (m_currentTask == task) m_currentTask.reset();
        handleFailure(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    m_recordingResult = result;
    if (task->cancel.isCancelled()) {
        // Cancelled while the file was being finished: it is kept for the undo all the same. The
        // cancel has ended the dictation already.
        keepCancelledRecording(result);
        if (result.opusURL && task->offerUndo) showUndoToast(QStringLiteral("Transcription cancelled"));
        finishDictation(task->dictation);
        if (m_currentTask == task) m_currentTask.reset();
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto process = processRecording(result, m_context, task->cancel);
        co_await std::move(process);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // A cancelled processing was ended by the cancel; what it threw on the way out is no failure.
    if (failure && !task->cancel.isCancelled()) handleFailure(failure, result);
    if (m_currentTask == task) m_currentTask.reset();
}

void TranscriptionPipeline::cancelRecording(bool showUndoToast)
{
    cancelRecordingTask(showUndoToast);
}

QCoro::Task<> TranscriptionPipeline::cancelRecordingTask(bool showUndo)
{
    Q_ASSERT(m_services);
    QPointer<TranscriptionPipeline> self(this);
    // With nothing under way a cancel still ends one (the mode and status go back); a new dictation
    // may start while the stop is awaited, and this ends only its own.
    if (m_dictation == m_endedDictation) ++m_dictation;
    const quint64 dictation = m_dictation;
    invalidateTimers(); // at once: a queued one could end the timers of a start right after
    if (m_services->session.isVersionDeprecated()) {
        // Refused, but the microphone never stays open.
        if (m_services->recordingManager.isRecording()) {
            auto stop = m_services->recordingManager.stopRecording();
            try {
                co_await std::move(stop);
            } catch (...) {
            }
            if (!self) co_return;
            finishDictation(dictation);
        }
        co_return;
    }
    if (m_services->preferences.preferences().audioRecordingSounds) play(Sound::end);

    if (m_status == TranscriptionStatus::Kind::recording ||
        m_status == TranscriptionStatus::Kind::initializing) {
        try {
            auto stop = m_services->recordingManager.stopRecording();
            RecordingResult result = co_await std::move(stop);
            if (!self) co_return;
            keepCancelledRecording(result);
            if (result.opusURL && showUndo) this->showUndoToast(QStringLiteral("Recording cancelled"));
        } catch (...) {
            // A failing stop during a cancel is dropped.
        }
        if (!self) co_return;
    }
    if (m_status == TranscriptionStatus::Kind::transcribing) {
        if (m_currentTask) {
            m_currentTask->offerUndo = showUndo;
            m_currentTask->cancel.cancel();
        }
        m_currentTask.reset();
        if (m_recordingResult) {
            keepCancelledRecording(*m_recordingResult);
            if (m_recordingResult->opusURL && showUndo)
                this->showUndoToast(QStringLiteral("Transcription cancelled"));
        }
    }
    finishDictation(dictation);
}

void TranscriptionPipeline::undoCancel()
{
    Q_ASSERT(m_services);
    if (!m_lastCancelledRecording || !m_lastCancelledRecording->opusURL) {
        toast(ToastKind::error, QStringLiteral("No recording to undo"),
              QStringLiteral("No cancelled recording found."), 3.0);
        return;
    }
    RecordingResult recording = *m_lastCancelledRecording;
    m_lastCancelledRecording.reset();
    cancelledrecordings::unmark(*recording.opusURL); // processed after all: kept like any recording
    ++m_dictation; // processing the kept recording is a dictation of its own, with its own end
    runOnMain(
        [this] {
            setStatus(TranscriptionStatus::transcribing());
            if (m_services->showNotch) m_services->showNotch();
        },
        this);
    undoProcess(std::move(recording));
}

QCoro::Task<> TranscriptionPipeline::undoProcess(RecordingResult recording)
{
    QPointer<TranscriptionPipeline> self(this);
    std::exception_ptr failure;
    try {
        auto process = processRecording(recording, m_context);
        co_await std::move(process);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        handleFailure(failure, recording);
        co_return;
    }
    toast(ToastKind::success, QStringLiteral("Recording processed"),
          QStringLiteral("Your cancelled recording has been transcribed and pasted."), 3.0);
}

} // namespace tarrow
