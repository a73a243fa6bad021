#pragma once

#include "pipeline/PipelineError.h"

#include <QString>
#include <optional>

namespace tarrow {

// The outcome of one recording: the file, how long the microphone ran, whether the streamed
// transcript is to be used (and that transcript), and why the press must not be processed, if so.
struct RecordingResult
{
    std::optional<QString> opusURL; // a local file path
    std::optional<PipelineError> validationError;
    double recordingDuration = 0.0;
    bool useWhisper = false;
    std::optional<QString> whisperTranscription;

    // What a stop without a running recording gives.
    static RecordingResult empty() { return {}; }
};

} // namespace tarrow
