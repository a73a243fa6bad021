#pragma once

namespace tarrow {

class TranscriptionPipeline;

// Builds the dictation from the shared services (capture front end, recording control, the result
// stage, screen text, the context explorers, the controller), connects the hooks the lower layers
// left (the paste coordinator's toasts and referral code, the capture's status and live
// recogniser) and hands the controller to the key monitor. Main thread, once, after the session
// and the settings exist.
void connectDictation();

// The application's dictation controller (after connectDictation()).
TranscriptionPipeline& dictationPipeline();

} // namespace tarrow
