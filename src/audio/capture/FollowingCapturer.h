#pragma once

#include "audio/capture/AudioDeviceCapturer.h"
#include "audio/capture/AudioDeviceCapturerProtocol.h"
#include "audio/capture/AudioObjectPropertyListener.h"

#include <QObject>
#include <deque>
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
    AudioDeviceCapturer* currentCapturer() const { return m_currentCapturer.get(); }

protected:
    // Finds the device to capture; nullopt stops the (re)build and leaves any capture in place.
    virtual std::optional<AudioDeviceID> resolveDevice() = 0;
    virtual void onBuilt(AudioDeviceID device, const StreamFormat& format) {}

    // Builds a fresh capture for the current device and format. Returns whether a start was
    // accepted; on a failed lookup the completion gets false.
    bool beginCapture(std::function<void(bool)> completion);
    // Stops the capture; what it had not handed out yet stays for dequeueAudioBuffer().
    void dropCapture();
    // Stops the current capture's device and keeps what it had not handed out yet.
    void keepRestOfCurrent();

    AudioHardware& m_hardware;
    std::unique_ptr<AudioDeviceCapturer> m_currentCapturer;
    std::unique_ptr<AudioObjectPropertyListener> m_inputStreamVirtualFormatListener;
    // What the captures replaced by rebuilds (or stopped) had captured but not yet handed out, one
    // segment per capture, oldest first: several rebuilds may come between two reads.
    std::deque<CapturedBuffer> m_carryOver;
};

} // namespace tarrow
