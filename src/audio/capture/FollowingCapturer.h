#pragma once

#include "audio/capture/AudioDeviceCapturer.h"
#include "audio/capture/AudioDeviceCapturerProtocol.h"
#include "audio/capture/AudioObjectPropertyListener.h"

#include <QObject>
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
        if (m_carryOver) return std::exchange(m_carryOver, std::nullopt);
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
    void dropCapture();

    AudioHardware& m_hardware;
    std::unique_ptr<AudioDeviceCapturer> m_currentCapturer;
    std::unique_ptr<AudioObjectPropertyListener> m_inputStreamVirtualFormatListener;
    // What the capture replaced by a rebuild had captured but not yet handed out.
    std::optional<CapturedBuffer> m_carryOver;
};

} // namespace tarrow
