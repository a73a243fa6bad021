#include "pipeline/Retranscription.h"

#include "pipeline/BoundedCall.h"
#include "pipeline/DefaultProcessor.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "pipeline/PipelineError.h"
#include "pipeline/ResultManager.h"
#include "pipeline/TranscriptPredicates.h"
#include "pipeline/TranscriptionProcessor.h"
#include "platform/foundation/Logger.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

namespace tarrow {

namespace {
// What a dictation shows for a recording without speech.
PipelineError noSpeech()
{
    return PipelineError(QStringLiteral("No Audio Detected"),
                         QStringLiteral("Please check your microphone input settings."), false);
}
} // namespace

QCoro::Task<> retranscribeSavedTranscript(RetranscriptionServices services, std::optional<AppInfo> context,
                                          TranscriptItem transcript)
{
    // The store only lists recordings inside its own folder; anything else is no recording.
    if (!transcript.audioURL || !transcript.audioURL->isLocalFile()) co_return;
    const QString path = transcript.audioURL->toLocalFile();
    QPointer<LocalTranscriptSaver> store(&services.store);

    TranscriptionProcessor& processor = services.transcriptionProcessor;
    BoundedOperation upload = [&processor, path](CancelToken token) {
        return processor.transcribe(path, token);
    };
    const QString operation = QStringLiteral("transcribeAudio");
    // Each call is made apart from its co_await: arguments built inside that expression can be
    // destroyed twice by this compiler.
    const double limit = processor.uploadLimitSeconds(transcript.recordingDuration.value_or(0));
    auto bounded = withTimeout(limit, operation, upload, services.clock);
    const PipelineResult recognised = co_await std::move(bounded);
    // The same tests as a dictation: an empty or junk answer ("you") never replaces the saved text.
    if (recognised.text.isEmpty() || isJunkTranscript(recognised.text)) throw noSpeech();

    const std::optional<QStringList> noScreenTerms = QStringList();
    auto styling = services.defaultProcessor.process(recognised.text, context, noScreenTerms);
    const ActionPipelineResult styled = co_await std::move(styling);
    // The dictation's own result stage, so the saved text is what a dictation would have saved;
    // off the UI thread, as there. What is left must still say something.
    QFuture<QString> settling = QtConcurrent::run(
        [results = &services.results, settings = services.results.textSettings(), text = styled.text,
         context] { return results->finalText(settings, text, context, QString(), QString()); });
    co_await settling;
    const QString text = settling.result();
    if (text.trimmed().isEmpty()) throw noSpeech();

    // The new text itself stays out of the log: only its length.
    tlog(QStringLiteral("Result of retranscribe is: (%1 characters)").arg(text.size()));
    if (!store) co_return;
    // Awaited so the row's loading state ends once the new text is in the list.
    auto updating = store->updateTranscript(transcript.id, text);
    co_await std::move(updating);
}

} // namespace tarrow
