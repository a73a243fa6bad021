#pragma once

#include "audio/capture/AudioDeviceCapturerProtocol.h"
#include "audio/devices/IdentifiableAudioDevice.h"
#include "audio/ducking/PrivateDucker.h"
#include "audio/processing/OpusRecorder.h"
#include "platform/foundation/Clock.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>

namespace tarrow {

// The application's recorder: captures the active input, polls it every 0.05 s on the main thread
// and feeds the encoding side (conversion, voice processing, metering, Ogg Opus), and runs the
// ducking tool while it records when the setting asks for it. Main thread only.
//
// Failures are reported, never turned into success: a capture that does not start, a device that
// yields no audio and a file that cannot be written all make stopRecording() fail, and the
// recorder is ready for the next recording afterwards.
class OpusRecorder2 : public QObject
{
    Q_OBJECT
public:
    struct Dependencies
    {
        AudioHardware& hardware;
        std::function<std::optional<IdentifiableAudioDevice>()> activeInput;
        std::function<bool()> autoMuteAudio;
        QString duckerPath = PrivateDucker::defaultToolPath();
    };
    using StopResult = OpusRecorder::StopResult;

    OpusRecorder2(Dependencies dependencies, std::unique_ptr<OpusRecorder> encoder, Clock& clock,
                  QObject* parent = nullptr);
    ~OpusRecorder2() override;

    // The completion gets whether capture really started. Returns false when refused at once
    // (already recording, no input); the completion then gets false too.
    bool startRecording(const QString& destination, std::shared_ptr<PCMBufferLevelMonitor> levelMonitor,
                        std::function<void(bool)> completion, OpusRecorder::RawAudioTap rawAudioTap = {});
    // Drains and writes the file; blocks until it is written (and, first, until a start under way
    // has made its stream, whose audio is kept).
    StopResult stopRecording();
    // The same, with the file finished off the main thread: the capture stops at once (after the
    // start under way has reported, so what it captured is kept) and a new recording may start
    // while the file is still being written.
    QCoro::Task<StopResult> finishRecording();

    bool isRecording() const { return m_capturer != nullptr; }
    bool isDucking() const { return m_ducker && m_ducker->isRunning(); }

private:
    static constexpr int kMaxSegmentsPerPoll = 64;
    // The longest a release waits for audio its stream still owes (a late source's start).
    static constexpr int kOwedAudioWaitMs = 2000;
    bool pollCapturer();                           // whether a buffer came
    bool keepWithinHold(CapturedBuffer& captured); // trims a backlog; whether anything is left
    struct Ending
    {
        bool captureStarted = false;
        size_t capturedFrames = 0;
        QString destination;
    };
    Ending stopCapturing(); // main thread: the device, the last audio, the ducker
    static StopResult judge(StopResult result, const Ending& ending);
    std::unique_ptr<AudioDeviceCapturerProtocol> makeCapturer(const IdentifiableAudioDevice& input);

    Dependencies m_deps;
    std::unique_ptr<OpusRecorder> m_encoder;
    Clock& m_clock;
    std::unique_ptr<AudioDeviceCapturerProtocol> m_capturer;
    std::unique_ptr<PrivateDucker> m_ducker;
    QPointer<ClockTimer> m_processTimer;
    QString m_destination;
    quint64 m_generation = 0;
    bool m_captureStarted = false;
    bool m_stopRequested = false; // a stop waits for the start under way
    QFuture<void> m_startSettled; // finished once the capture's start has reported
    size_t m_capturedFrames = 0;
    // The hold, on m_clock, and the audio kept and dropped against it.
    qint64 m_startedAtMs = 0;
    qint64 m_releasedAtMs = -1;
    double m_keptSeconds = 0;
    double m_droppedSeconds = 0;
};

} // namespace tarrow
