#include "pipeline/Retranscription.h"
#include "pipeline/TranscriptionPipeline.h"
#include "platform/foundation/Logger.h"

namespace tarrow {

QCoro::Task<> TranscriptionPipeline::retranscribe(TranscriptItem item)
{
    if (!m_services) {
        tlog(QStringLiteral("Retranscribe needs the dictation services"));
        co_return;
    }
    // The context of the most recent dictation styles the new text, as it was when this started.
    std::optional<AppInfo> context = m_context;
    RetranscriptionServices services{m_services->transcriptionProcessor, m_services->defaultProcessor,
                                     m_services->resultManager, m_services->transcripts, m_services->clock};
    auto run = retranscribeSavedTranscript(services, std::move(context), std::move(item));
    co_await std::move(run);
}

} // namespace tarrow
