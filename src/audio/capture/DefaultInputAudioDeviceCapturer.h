#pragma once

#include "audio/capture/FollowingCapturer.h"

namespace tarrow {

// Captures the system's default input and follows it when the default device or its format
// changes, without calling any completion for those restarts.
class DefaultInputAudioDeviceCapturer final : public FollowingCapturer
{
    Q_OBJECT
public:
    explicit DefaultInputAudioDeviceCapturer(AudioHardware& hardware, QObject* parent = nullptr);
    ~DefaultInputAudioDeviceCapturer() override;

    bool startCapture(std::function<void(bool)> completion = {}) override;
    void stopCapture() override;
    bool isCapturing() const { return m_isCapturing; }

protected:
    std::function<std::optional<AudioDeviceID>()> deviceResolver(bool rebuilding) const override;
    void onBuilt(AudioDeviceID device, const StreamFormat& format) override;
    void onStartLookupFailed() override;

private:
    std::unique_ptr<AudioObjectPropertyListener> m_defaultInputDeviceListener;
    bool m_isCapturing = false;
};

} // namespace tarrow
