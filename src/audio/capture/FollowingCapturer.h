#pragma once

#include "audio/capture/AudioDeviceCapturer.h"
#include "audio/capture/AudioDeviceCapturerProtocol.h"
#include "audio/capture/AudioObjectPropertyListener.h"

#include <QObject>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace tarrow {

// The part both capturers share: one AudioDeviceCapturer for the current device and format,
// rebuilt when the device's input format changes.
class FollowingCapturer : public QObject, public AudioDeviceCapturerProtocol
{
    Q_OBJECT
public:
    explicit FollowingCapturer(AudioHardware& hardware, QObject* parent = nullptr)
        : QObject(parent), m_hardware(hardware)
    {
    }
    std::optional<CapturedBuffer> dequeueAudioBuffer() override
    {
        if (!m_carryOver.empty()) {
            CapturedBuffer first = std::move(m_carryOver.front());
            m_carryOver.pop_front();
            return first;
        }
        return m_currentCapturer ? m_currentCapturer->dequeueAudioBuffer() : std::nullopt;
    }
    void awaitStart() override;
    std::function<void()> owedAudioWait(std::chrono::steady_clock::time_point releasedAt,
                                        int maxWaitMs) const override
    {
        return m_currentCapturer ? m_currentCapturer->owedAudioWait(releasedAt, maxWaitMs) : nullptr;
    }
    std::optional<AudioDeviceID> capturedDevice() const override
    {
        return m_currentCapturer ? std::optional<AudioDeviceID>(m_currentCapturer->deviceID()) : std::nullopt;
    }
    AudioDeviceCapturer* currentCapturer() const { return m_currentCapturer.get(); }

protected:
    // Finds the device to capture. The function it returns runs on the audio server pool (it may
    // wait on the server), so it holds copies of what it needs; nullopt stops the (re)build and
    // leaves any capture in place. `rebuilding`: a running capture is being rebuilt.
    virtual std::function<std::optional<AudioDeviceID>()> deviceResolver(bool rebuilding) const = 0;
    virtual void onBuilt(AudioDeviceID device, const StreamFormat& format) {}
    // The lookups of a start (not a rebuild) found no device or format.
    virtual void onStartLookupFailed() {}

    // Builds a fresh capture for the current device and format: the lookups run on the audio
    // server pool, the rest on the main thread. The completion, if any, gets the outcome; a failed
    // lookup gives false and leaves any capture in place.
    void beginCapture(std::function<void(bool)> completion, bool rebuilding = false);
    // Stops the capture and ends builds under way (their completions get false); what it had not
    // handed out yet stays for dequeueAudioBuffer().
    void dropCapture();
    // Stops the current capture's device and keeps what it had not handed out yet.
    void keepRestOfCurrent();
    bool isBuilding() const { return m_pendingBuilds > 0; }

    AudioHardware& m_hardware;
    std::unique_ptr<AudioDeviceCapturer> m_currentCapturer;
    std::unique_ptr<AudioObjectPropertyListener> m_inputStreamVirtualFormatListener;
    // The server ended the capture's stream (its device went away): the capture is rebuilt.
    std::unique_ptr<AudioObjectPropertyListener> m_captureInterruptedListener;
    // What the captures replaced by rebuilds (or stopped) had captured but not yet handed out, one
    // segment per capture, oldest first: several rebuilds may come between two reads.
    std::deque<CapturedBuffer> m_carryOver;

private:
    // A build's lookup, shared with its job on the audio server pool.
    struct Lookup
    {
        quint64 generation = 0;
        std::function<void(bool)> completion; // main thread
        bool rebuilding = false;
        bool taken = false; // main thread: its outcome has been handled
        std::mutex mutex;
        std::condition_variable doneChanged;
        bool done = false;
        std::optional<AudioDeviceID> device;
        std::optional<StreamFormat> format;
        std::optional<std::shared_ptr<IOProc>> made; // a start's stream (null: it failed)
    };
    void finishLookup(const std::shared_ptr<Lookup>& lookup);
    // `made`: the stream the lookup's job made for a start (null: it failed); none for a rebuild.
    void build(AudioDeviceID device, const StreamFormat& format, std::function<void(bool)> completion,
               std::optional<std::shared_ptr<IOProc>> made);

    quint64 m_buildGeneration = 0;         // a stop makes the builds under way stale
    std::shared_ptr<Lookup> m_startLookup; // a start's lookup under way
    int m_pendingBuilds = 0;
};

} // namespace tarrow
