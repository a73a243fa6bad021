#pragma once

namespace tarrow {

class NotchController;
class TranscriptionPipeline;

// The recording notch over the dictation controller: the gate and the undo toast go into the
// controller, and the notch controller (made once, by its first user) installs the hotkey
// handlers and follows the capture's levels. Main thread, once, after the controller exists.
void connectRecordingNotch(TranscriptionPipeline& pipeline);

// The recording notch's controller, made by the first read; null before connectRecordingNotch.
NotchController* recordingNotchController();

// For the controller's show and hide steps.
void showRecordingNotch();
void hideRecordingNotch();

} // namespace tarrow
