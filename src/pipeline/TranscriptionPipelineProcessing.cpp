// Turning a finished recording into pasted text, and the failure path.
#include "pipeline/TranscriptionPipeline.h"

#include "pipeline/BoundedCall.h"
#include "pipeline/CommandProcessor.h"
#include "pipeline/DefaultProcessor.h"
#include "pipeline/FailurePresentation.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "pipeline/OggDuration.h"
#include "pipeline/PipelineError.h"
#include "pipeline/ResultManager.h"
#include "pipeline/TranscriptPredicates.h"
#include "pipeline/TranscriptionProcessor.h"
#include "pipeline/ocr/OCRManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/telemetry/Analytics.h"

#include <QFileInfo>
#include <QUrl>
#include <QUuid>

namespace tarrow {

// Turns one finished recording into pasted text: a transcript from the stream or the upload, then
// the assistant or the styler, then the result manager, and the end of the dictation. Each refusal
// (validation error, no file, empty or junk text) is thrown; stopAndProcess and undoProcess catch
// it and pass it to handleFailure.
QCoro::Task<> TranscriptionPipeline::processRecording(RecordingResult result, std::optional<AppInfo> context,
                                                      CancelToken cancel)
{
    Q_ASSERT(m_services);
    Services& services = *m_services;
    // Read before any await, so the total time passed to handleResult covers the upload, the
    // processing and the caret read.
    const qint64 startedMs = services.clock.elapsedMs();
    // A recording that failed its validation is thrown as it is, before anything is uploaded.
    if (result.validationError) throw *result.validationError;
    if (!result.opusURL)
        throw PipelineError(
            QStringLiteral("Error Recording"),
            QStringLiteral("Unable to record to file. Please check your microphone input settings."), true);
    const QString file = *result.opusURL;
    tlog(QStringLiteral("Processing audio url: ") + QUrl::fromLocalFile(file).toString());

    // A stream that failed or was late leaves it to the upload, as does a configured service's empty
    // one. The embedded backend's stream and upload are the same recogniser: its stream's answer that
    // nothing was said is the verdict (the upload of the re-encoded file only gave noise a second
    // chance to become words).
    const bool streamDecides = result.useWhisper && result.whisperTranscription &&
                               (!result.whisperTranscription->isEmpty() ||
                                services.transcriptionProcessor.backend() == BackendKind::embedded);
    PipelineResult transcription;
    // Worked cases: useWhisper with a stream text "hello" takes the stream; an empty stream on the
    // embedded backend is also taken, so its empty text is thrown below as "No Audio Detected"; an
    // empty stream on any other backend goes to the upload.
    if (streamDecides) {
        tlog(QStringLiteral("using whisper"));
        transcription = PipelineResult{*result.whisperTranscription, -1.0};
    } else {
        tlog(QStringLiteral("using opus"));
        BoundedOperation upload = [processor = &services.transcriptionProcessor, file](CancelToken token) {
            return processor->transcribe(file, token);
        };
        // The limit depends on the recording's length, and the dictation's cancel token goes along
        // with it into the bounded call.
        const double limit = services.transcriptionProcessor.uploadLimitSeconds(result.recordingDuration);
        auto bounded =
            withTimeout(limit, QStringLiteral("transcribeAudio"), std::move(upload), services.clock, cancel);
        transcription = co_await std::move(bounded);
    }
    QPointer<TranscriptionPipeline> self(this);
    if (!self) co_return;

    // An empty text and a text that isJunkTranscript rejects both count as no audio, so nothing is
    // styled or pasted.
    if (transcription.text.isEmpty() || isJunkTranscript(transcription.text))
        throw PipelineError(QStringLiteral("No Audio Detected"),
                            QStringLiteral("Please check your microphone input settings."), false);

    ActionPipelineResult processed;
    // The assistant path runs on a wake phrase or in copilot mode. It reads the selection first;
    // its time counts only the assistant call, not the selection read.
    if (isWakePhraseCommand(transcription.text) || m_mode == TranscriptionMode::copilot) {
        auto readSelection = services.selectedText();
        const std::optional<QString> selection = co_await std::move(readSelection);
        const QString selected = selection ? *selection : QString();
        if (!self) co_return;
        tlog(QStringLiteral("Selected text is: %1 characters").arg(selected.size()));
        const qint64 askedMs = services.clock.elapsedMs();
        // Whatever screen text the background capture has gathered by now; without an OCR manager
        // the assistant gets none.
        const std::optional<QString> screenText =
            services.ocr ? services.ocr->currentOCRText() : std::optional<QString>();
        auto ask = services.commandProcessor.process(transcription.text, screenText, context, selected);
        const LLMResult answer = co_await std::move(ask);
        if (!self) co_return;
        processed.text = answer.output;
        processed.time = double(services.clock.elapsedMs() - askedMs) / 1000.0;
        processed.shouldPaste = true;
        processed.llmInput = answer.input;
    } else {
        // The styler path gets the screen's glossary names, when there is an OCR manager, and
        // returns its whole result itself.
        const std::optional<QStringList> names =
            services.ocr ? services.ocr->currentOCRGlossary() : std::optional<QStringList>();
        auto style = services.defaultProcessor.process(transcription.text, context, names);
        processed = co_await std::move(style);
        if (!self) co_return;
    }
    // A cancel during the upload or processing returns quietly, without a throw: the previous
    // transcript stays as it was, nothing is pasted, and the cancel has already ended the
    // dictation.
    if (cancel.isCancelled()) co_return;

    m_previousTranscript = processed.text;
    Q_EMIT previousTranscriptChanged();
    tlog(QStringLiteral("Previous transcript is: %1 characters").arg(processed.text.size()));

    auto readAround = services.textAroundCaret();
    const std::pair<QString, QString> around = co_await std::move(readAround);
    if (!self) co_return;
    // For example, a start at 1000 ms and a clock at 4500 ms here give 3.5 s.
    const double totalSeconds = double(services.clock.elapsedMs() - startedMs) / 1000.0;
    auto handle = services.resultManager.handleResult(transcription, processed, context, around.first,
                                                      around.second, file, totalSeconds, result);
    co_await std::move(handle);
    if (!self) co_return;
    finishDictation();
}

// Rethrows the error to learn its type, logs its kind, sends one failure event to analytics, shows
// the toast, keeps the failing recording when there is one, and ends the dictation.
void TranscriptionPipeline::handleFailure(std::exception_ptr error, std::optional<RecordingResult> failing)
{
    Q_ASSERT(m_services);
    QString description = QStringLiteral("The operation couldn’t be completed.");
    QString kind = QStringLiteral("Error");
    try {
        std::rethrow_exception(error);
    } catch (const PipelineError& e) {
        // Its own texts are for the toast; analytics gets the generic form the platform gives it.
        description =
            QStringLiteral("The operation couldn’t be completed. (TarrowMac.PipelineError error 1.)");
        // A PipelineError sends analytics a fixed generic description; other standard exceptions
        // send describeError's text. An unknown type keeps the generic text and the kind "Error".
        kind = failureKind(e);
    } catch (const std::exception& e) {
        description = describeError(e);
        kind = failureKind(e);
    } catch (...) {
        tlog(QStringLiteral("[Pipeline] A dictation failed with something that is not an error type"));
    }
    // The toast goes away and analytics may be off: the log keeps why (the kind of error only, never
    // what was said).
    tlog(QStringLiteral("[Pipeline] The dictation failed: ") + kind);
    m_services->analytics.capture(QStringLiteral("dictation_completed"),
                                  {{QStringLiteral("status"), QStringLiteral("failure")},
                                   {QStringLiteral("errorDescription"), description},
                                   {QStringLiteral("error"), kind}});
    presentFailure(error, m_services->toast);
    // Only the recording passed in is kept; a failure reported without one keeps no file.
    if (failing && failing->opusURL) keepFailedRecording(*failing);
    finishDictation();
}

// Saves the failed recording as a transcript whose text is "ERROR_TRANSCRIBING", with an
// upper-case UUID without braces as its id and the file as its audio.
void TranscriptionPipeline::keepFailedRecording(const RecordingResult& recording)
{
    const QString file = *recording.opusURL;
    const QFileInfo info(file);
    // A capture without audio leaves no file (or an empty one): that is no recording to keep.
    if (!info.isFile() || info.size() == 0) return;
    // The audioDuration hook is used when it is given; otherwise the length is read from the Ogg
    // Opus file itself.
    const double duration =
        m_services->audioDuration ? m_services->audioDuration(file) : oggOpusDurationSeconds(file);
    TranscriptItem item;
    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    item.text = QStringLiteral("ERROR_TRANSCRIBING");
    item.audioURL = QUrl::fromLocalFile(file);
    item.date = m_services->clock.now();
    item.recordingDuration = duration;
    m_services->transcripts.saveTranscript(SavedTranscript::from(item), item); // not waited for
}

} // namespace tarrow
