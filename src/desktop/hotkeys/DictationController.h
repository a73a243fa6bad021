#pragma once

#include "desktop/hotkeys/TranscriptionStatus.h"

namespace tarrow {

// What the key monitor reads and writes on the dictation controller; the pipeline implements it.
class DictationController
{
public:
    virtual ~DictationController() = default;
    virtual TranscriptionStatus status() const = 0;
    virtual TranscriptionMode mode() const = 0;
    virtual void setMode(TranscriptionMode mode) = 0;
    // Starts the cancel and returns; the recording ends without processing.
    virtual void cancelRecording(bool showUndoToast) = 0;
};

} // namespace tarrow
