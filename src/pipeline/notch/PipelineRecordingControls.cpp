/*
 * Forwards each of the notch's recording requests straight to the transcription pipeline; the
 * cancel hands back the pipeline's own task for the caller to await.
 */
#include "pipeline/notch/PipelineRecordingControls.h"

#include "pipeline/TranscriptionPipeline.h"

namespace tarrow {

void PipelineRecordingControls::startRecording()
{
    m_pipeline.startRecording();
}

void PipelineRecordingControls::stopRecording()
{
    m_pipeline.stopRecording();
}

QCoro::Task<> PipelineRecordingControls::cancelRecording(bool showToast)
{
    return m_pipeline.cancelRecordingTask(showToast);
}

} // namespace tarrow
