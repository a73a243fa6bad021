#pragma once

#include "account/Cancellation.h"
#include "pipeline/PipelineResult.h"

#include <QCoroTask>
#include <QString>

namespace tarrow {

class AIPipeline;

// The entry the dictation's processing (and re-transcription) calls to turn a recording file into
// text. Run it inside withTimeout(15, "transcribeAudio", ...), passing the race's token on so a
// lost race aborts the upload.
class TranscriptionProcessor
{
public:
    explicit TranscriptionProcessor(AIPipeline& pipeline) : m_aiPipeline(pipeline) {}

    QCoro::Task<PipelineResult> transcribe(QString filePath, CancelToken cancel = {});

private:
    AIPipeline& m_aiPipeline;
};

} // namespace tarrow
