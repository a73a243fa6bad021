#include "pipeline/TranscriptionPipeline.h"

#include "platform/foundation/MainThread.h"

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

void TranscriptionPipeline::finishDictation()
{
    runOnMain(
        [this] {
            setStatus(TranscriptionStatus::completed());
            setMode(TranscriptionMode::normal);
            if (m_hooks.hideNotch) runOnMain(m_hooks.hideNotch, this);
            if (m_hooks.recordDictation) m_hooks.recordDictation();
        },
        this);
}

} // namespace tarrow
