#pragma once

#include "audio/devices/IdentifiableAudioDevice.h"
#include "audio/processing/AudioLevelMonitor.h"
#include "audio/recording/AudioLevelSource.h"
#include "audio/recording/LiveTranscriber.h"
#include "audio/recording/OpusRecorder2.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

namespace tarrow {

// The recording front end of a dictation: a preflight (a microphone is chosen; not the built-in one
// of a closed laptop), the recording file's name, the live level bars and the move of the
// dictation status from initializing to recording once capture has really started.
// Main thread only.
class AudioCaptureManager : public AudioLevelSource
{
    Q_OBJECT
public:
    struct CaptureResult
    {
        QString opusURL;
        std::optional<QString> whisperTranscription;
    };
    // What the dictation pipeline lends: its status, read and moved on here.
    struct StatusHooks
    {
        std::function<bool()> isInitializing;
        std::function<void()> setRecording;
        std::function<QString()> describe;
        // Capture did not start: the dictation reports it (nothing was recorded).
        std::function<void()> captureFailed;
        // Capture runs: what the dictation held back so as not to delay the start may follow.
        std::function<void()> captureStarted;
    };
    // A live recogniser for the recording about to start, or null when fast transcription is off.
    using TranscriberFactory = std::function<std::shared_ptr<LiveTranscriber>()>;
    struct Dependencies
    {
        OpusRecorder2& recorder;
        AudioLevelMonitor& levelMonitor;
        AudioHardware& hardware;
        std::function<std::optional<IdentifiableAudioDevice>()> activeInput;
        std::function<QString()> recordingsDirectory;
        std::function<bool()> isLidClosed;
        // An error bar toast of 5 s with a title and a text.
        std::function<void(const QString& title, const QString& text)> showErrorToast;
        StatusHooks status;
        TranscriberFactory makeTranscriber = {};
    };

    AudioCaptureManager(Dependencies dependencies, Clock& clock, QObject* parent = nullptr);

    void setStatusHooks(StatusHooks hooks) { m_deps.status = std::move(hooks); }
    void setTranscriberFactory(TranscriberFactory factory) { m_deps.makeTranscriber = std::move(factory); }
    void setToastPresenter(std::function<void(const QString&, const QString&)> show)
    {
        m_deps.showErrorToast = std::move(show);
    }

    void startRecording();
    // No result when nothing was recorded: no start, a refused or failed capture, or no file.
    // waitForWhisper waits for the live recogniser's final transcript (it has its own time limit).
    QCoro::Task<std::optional<CaptureResult>> stopRecording(bool waitForWhisper);

    QList<float> audioLevels() const override { return m_audioLevels; }
    const std::optional<QString>& destinationOpusURL() const { return m_destinationOpusURL; }

private:
    void beginRecording();
    void onCaptureStarted(bool started);

    Dependencies m_deps;
    Clock& m_clock;
    QList<float> m_audioLevels;
    std::optional<QString> m_destinationOpusURL;
    std::shared_ptr<LiveTranscriber> m_transcriber; // of the running recording
    bool m_preflighting = false;                    // the closed-laptop check runs on the audio server pool
    quint64 m_startGeneration = 0;
};

} // namespace tarrow
