#pragma once

namespace tarrow {

// What the practice steps drive of the dictation: the pipeline's start and stop and the
// application-wide recording notch. The composition root implements it.
class PracticeDictation
{
public:
    virtual ~PracticeDictation() = default;
    virtual void startRecording() = 0;
    virtual void stopRecording() = 0;
    // Builds the recording notch when nothing has needed it yet; building it installs the notch's
    // own hotkey handlers, which then take the place of the practice ones.
    virtual void makeNotchControllerIfNeeded() = 0;
    // Puts the notch's own hotkey handlers back (once onboarding is over).
    virtual void reinstallNotchHandlers() = 0;
};

} // namespace tarrow
