/*
 * Times one file's speech recognition. AIPipeline passes the path, with no raw bytes, to the
 * recogniser and pairs its text with the elapsed seconds. TranscriptionProcessor forwards to it
 * unchanged.
 */
#include "pipeline/AIPipeline.h"

#include "pipeline/ASR.h"
#include "pipeline/TranscriptionProcessor.h"

#include <QElapsedTimer>
#include <optional>

namespace tarrow {

QCoro::Task<PipelineResult> AIPipeline::transcribe(QString filePath, CancelToken cancel)
{
    QElapsedTimer started;
    started.start();
    std::optional<QString> path = filePath;
    std::optional<QByteArray> noBytes;
    QString text = co_await m_asr.transcribe(path, noBytes, cancel);
    // Nanoseconds over 1e9 give seconds, so 1.5e9 ns becomes 1.5.
    co_return PipelineResult{text, double(started.nsecsElapsed()) / 1e9};
}

QCoro::Task<PipelineResult> TranscriptionProcessor::transcribe(QString filePath, CancelToken cancel)
{
    PipelineResult result = co_await m_aiPipeline.transcribe(filePath, cancel);
    co_return result;
}

} // namespace tarrow
