#pragma once

#include "audio/capture/CapturedBuffer.h"
#include "audio/capture/IOProc.h"

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace tarrow {

// One capture run on one device with a fixed stream format. The device starts off the main
// thread; the ring's content is handed out as mono float buffers at the device rate.
// Every operation and the completion run on the main thread.
class AudioDeviceCapturer : public QObject
{
    Q_OBJECT
public:
    enum class CaptureState { Idle = 0, Starting = 1, Failed = 2, Capturing = 3 };
    using Completion = std::function<void(bool)>;

    AudioDeviceCapturer(AudioHardware& hardware, AudioDeviceID device, const StreamFormat& deviceFormat,
                        QObject* parent = nullptr);
    ~AudioDeviceCapturer() override;

    // true when accepted; the completion (if any) later gets the real outcome, and gets false at
    // once when the start is refused.
    bool startCapture(Completion completion = {});
    // The same with the stream already made (null: making it failed): the outcome is told at once.
    // Only a capture that has not started takes one.
    void startCapture(std::shared_ptr<IOProc> made, Completion completion);
    // Makes the stream a capture of this device and format runs on, off the UI thread (it waits on
    // the server); null when it cannot be made. A stream no capture took goes to discard().
    static std::shared_ptr<IOProc> makeStream(AudioHardware& hardware, AudioDeviceID device,
                                              const StreamFormat& format);
    static void discard(std::shared_ptr<IOProc> proc);
    void stopCapture();
    // Stops the device first, then hands out what it had captured and not yet handed out (nothing
    // is lost between the last read and the stop). Not capturing: nullopt, nothing changes.
    std::optional<CapturedBuffer> stopCaptureAndDrain();
    // Hands over the completion of a start still under way (empty when there is none): a capture
    // rebuilt in its place reports to the same caller, who then hears nothing from this one.
    Completion takePendingCompletion();
    // For a stop that cannot wait for the event loop: blocks until the start under way has made
    // its stream (it may already be filling the ring) and reports it now, completion included.
    void awaitStart();
    // A job for a thread other than the UI's that waits (at most maxWaitMs) until the running
    // stream has delivered the audio it owes up to `releasedAt`; empty when not capturing.
    std::function<void()> owedAudioWait(std::chrono::steady_clock::time_point releasedAt,
                                        int maxWaitMs) const;
    // Everything captured since the previous call; nullopt when there is nothing.
    std::optional<CapturedBuffer> dequeueAudioBuffer();

    CaptureState captureState() const { return m_captureState; }
    AudioDeviceID deviceID() const { return m_deviceID; }
    // The device format with one channel: what dequeueAudioBuffer hands out.
    const StreamFormat& outputFormat() const { return m_outputFormat; }

private:
    // A start under way, shared with its job on the audio server pool.
    struct PendingStart
    {
        Completion completion; // main thread
        bool reported = false; // main thread: the outcome has been told
        std::mutex mutex;
        std::condition_variable madeChanged;
        bool made = false; // the job is done with the stream (proc null: it failed)
        std::shared_ptr<IOProc> proc;
    };
    void reportStart(); // main thread: takes the pending start's stream and tells the outcome
    static constexpr int kRingReleaseDelayMs = 1000; // well after the upload has left
    static void releaseLater(std::shared_ptr<IOProc> proc);
    std::optional<CapturedBuffer> readRing();

    AudioHardware& m_hardware;
    quint32 m_bytesPerSample;
    AudioDeviceID m_deviceID;
    CaptureState m_captureState = CaptureState::Idle;
    std::shared_ptr<IOProc> m_ioProc;
    StreamFormat m_outputFormat;
    std::shared_ptr<PendingStart> m_pendingStart;
};

} // namespace tarrow
