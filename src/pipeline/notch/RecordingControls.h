#pragma once

#include <QCoroTask>

namespace tarrow {

// What the notch's hotkey handlers ask of the dictation controller. The pipeline answers them;
// tests give a recording fake.
class RecordingControls
{
public:
    virtual ~RecordingControls() = default;
    // Synchronous; the status changes come later from the controller's own main-thread tasks.
    virtual void startRecording() = 0;
    virtual void stopRecording() = 0;
    // Ends the recording without processing; with showToast the undo toast is offered when a
    // recording was kept.
    virtual QCoro::Task<> cancelRecording(bool showToast) = 0;
};

} // namespace tarrow
