#pragma once

#include "audio/recording/AudioCaptureManager.h"
#include "pipeline/RecordingResult.h"

#include <QCoroTask>
#include <QDateTime>
#include <optional>

namespace tarrow {

class Clock;
class SessionManager;
class UserPreferences;

// Between the dictation controller and the capture front end: notes when a recording began,
// measures it at the stop and turns the capture into a RecordingResult, with the reason (deprecated
// version, stale session) why it must not be processed. The capture is always stopped first, so a
// refused press still ends the microphone.
class RecordingManager
{
public:
    RecordingManager(AudioCaptureManager& audioManager, SessionManager& sessionManager,
                     UserPreferences& preferences, Clock& clock);
    virtual ~RecordingManager() = default;

    // Main thread.
    virtual void startRecording();
    // Throws only what the capture's stop throws.
    virtual QCoro::Task<RecordingResult> stopRecording();

    bool isRecording() const { return m_recordingStartTime.has_value(); }
    const std::optional<QDateTime>& recordingStartTime() const { return m_recordingStartTime; }

    // The validation rules, in their order; none when the press may be processed.
    static std::optional<PipelineError> validationError(const SessionManager& session);

private:
    AudioCaptureManager& m_audioManager;
    SessionManager& m_sessionManager;
    UserPreferences& m_preferences;
    Clock& m_clock;
    std::optional<QDateTime> m_recordingStartTime;
};

} // namespace tarrow
