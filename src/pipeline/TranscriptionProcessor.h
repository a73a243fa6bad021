#pragma once

#include "account/Cancellation.h"
#include "pipeline/BackendKind.h"
#include "pipeline/PipelineResult.h"

#include <QCoroTask>
#include <QString>
#include <algorithm>

namespace tarrow {

class AIPipeline;

// The entry the dictation's processing (and re-transcription) calls to turn a recording file into
// text. Run it inside withTimeout(uploadLimitSeconds(...), "transcribeAudio", ...), passing the
// race's token on so a lost race aborts the upload.
class TranscriptionProcessor
{
public:
    TranscriptionProcessor(AIPipeline& pipeline, BackendKind backend)
        : m_aiPipeline(pipeline), m_backend(backend)
    {
    }

    QCoro::Task<PipelineResult> transcribe(QString filePath, CancelToken cancel = {});

    BackendKind backend() const { return m_backend; }

    static constexpr double kUploadLimitSeconds = 15.0;
    // How long the upload of a recording of this length may take: 15 s for a hosted service. The
    // embedded backend's recogniser runs on the user's own (maybe loaded) machine and may need
    // twice the recording's length more.
    double uploadLimitSeconds(double recordingSeconds) const
    {
        if (m_backend == BackendKind::hosted) return kUploadLimitSeconds;
        return kUploadLimitSeconds + 2.0 * std::max(0.0, recordingSeconds);
    }

private:
    AIPipeline& m_aiPipeline;
    BackendKind m_backend;
};

} // namespace tarrow
