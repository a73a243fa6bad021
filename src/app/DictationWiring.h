#pragma once

#include "desktop/explorers/ContextExplorers.h"
#include "desktop/explorers/CursorFileSelection.h"
#include "pipeline/RecordingManager.h"
#include "pipeline/ResultManager.h"
#include "pipeline/TranscriptionPipeline.h"
#include "pipeline/ocr/OCRManager.h"

#include <memory>

namespace tarrow {

class ScreenCapture;

// The application's dictation: the recording control, the result stage, screen text, the context
// explorers and the controller, built from the shared services. Main thread, after the session and
// the settings exist.
class DictationWiring
{
public:
    DictationWiring();
    ~DictationWiring();
    DictationWiring(const DictationWiring&) = delete;
    DictationWiring& operator=(const DictationWiring&) = delete;

    TranscriptionPipeline& pipeline() { return m_pipeline; }
    // Connects the hooks the lower layers left (the paste coordinator's toasts and referral code,
    // the capture's status and live recogniser) and hands the controller to the key monitor and the
    // recording notch. Once; later calls do nothing.
    void connectHooks();

private:
    std::unique_ptr<ScreenCapture> m_screenCapture;
    RecordingManager m_recording;
    ResultManager m_result;
    OCRManager m_ocr;
    ContextExplorers m_explorers;
    CursorFileSelection m_fileSelection;
    TranscriptionPipeline m_pipeline;
    bool m_connected = false;
};

// Builds the application's dictation (once, on first use) and connects its hooks.
void connectDictation();

// The application's dictation controller (after connectDictation()).
TranscriptionPipeline& dictationPipeline();

} // namespace tarrow
