#pragma once

#include "pipeline/notch/RecordingControls.h"

namespace tarrow {

class TranscriptionPipeline;

// The dictation controller behind the notch's hotkey handlers.
class PipelineRecordingControls final : public RecordingControls
{
public:
    explicit PipelineRecordingControls(TranscriptionPipeline& pipeline) : m_pipeline(pipeline) {}

    void startRecording() override;
    void stopRecording() override;
    QCoro::Task<> cancelRecording(bool showToast) override;

private:
    TranscriptionPipeline& m_pipeline;
};

} // namespace tarrow
