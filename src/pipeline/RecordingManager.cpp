/*
 * Tracks a single recording through its start time. The start time is set at startRecording and
 * cleared at stopRecording, and isRecording reads it. The stop measures the duration with the
 * injected clock. It then stops the capture, asking for the streamed transcript only when fast
 * transcription is on. Finally it attaches the session check, so a refused press still gets its
 * microphone stopped.
 */
#include "pipeline/RecordingManager.h"

#include "account/SessionManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "preferences/UserPreferences.h"

namespace tarrow {

RecordingManager::RecordingManager(AudioCaptureManager& audioManager, SessionManager& sessionManager,
                                   UserPreferences& preferences, Clock& clock)
    : m_audioManager(audioManager), m_sessionManager(sessionManager), m_preferences(preferences),
      m_clock(clock)
{
}

// Main thread only.
void RecordingManager::startRecording()
{
    tlog(QStringLiteral("RecordingManager.startRecording()"));
    // The time is taken before the capture starts, so the measured duration includes the capture's
    // start-up.
    m_recordingStartTime = m_clock.now();
    m_audioManager.startRecording();
}

QCoro::Task<RecordingResult> RecordingManager::stopRecording()
{
    tlog(QStringLiteral("RecordingManager.stopRecording()"));
    // Without a start time the capture is not touched, and the result has no file, no duration and
    // no validation error.
    if (!m_recordingStartTime) {
        tlog(QStringLiteral("no recording in progress"));
        co_return RecordingResult::empty();
    }
    // msecsTo gives milliseconds; for example, 2500 ms becomes 2.5 seconds.
    const double duration = double(m_recordingStartTime->msecsTo(m_clock.now())) / 1000.0;
    // Cleared before the await, so isRecording is already false while the capture stops, and a
    // second stop in that window gets the empty result.
    m_recordingStartTime.reset();
    // A zero duration, meaning the clock did not advance, turns the streamed transcript off even
    // when the preference is on.
    const bool useWhisper = duration > 0 && m_preferences.preferences().fastTranscriptionEnabled;
    const std::optional<AudioCaptureManager::CaptureResult> capture =
        co_await m_audioManager.stopRecording(useWhisper);

    RecordingResult result;
    // Checked only after the capture has stopped, so the microphone ends whether or not the press
    // is refused.
    result.validationError = validationError(m_sessionManager);
    result.recordingDuration = duration;
    result.useWhisper = useWhisper;
    // When the capture yields nothing, the file and transcript stay empty but the duration and the
    // validation error are still reported.
    if (capture) {
        result.opusURL = capture->opusURL;
        result.whisperTranscription = capture->whisperTranscription;
    }
    co_return result;
}

// Checks the deprecated version first, so a deprecated build with no signed-in user reports the
// deprecation. Both errors ask for a toast.
std::optional<PipelineError> RecordingManager::validationError(const SessionManager& session)
{
    if (session.isVersionDeprecated())
        return PipelineError(QStringLiteral("Version Deprecated"),
                             QStringLiteral("Tarrow cannot be used until updated. Please click 'New Update "
                                            "Available' in the app to get the latest version."),
                             true);
    if (!session.currentUser())
        return PipelineError(QStringLiteral("Stale Session Detected"),
                             QStringLiteral("Please log out and log back in."), true);
    return std::nullopt;
}

} // namespace tarrow
