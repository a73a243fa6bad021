#pragma once

#include "audio/capture/CapturedBuffer.h"

#include <functional>
#include <optional>

namespace tarrow {

// What the recorder uses of a capturer. Main thread only.
class AudioDeviceCapturerProtocol
{
public:
    virtual ~AudioDeviceCapturerProtocol() = default;
    // Returns whether the start was accepted. The completion, when given, is called exactly once
    // with the real outcome: false also when the start is refused or no device can be found.
    virtual bool startCapture(std::function<void(bool)> completion = {}) = 0;
    virtual void stopCapture() = 0;
    virtual std::optional<CapturedBuffer> dequeueAudioBuffer() = 0;
};

} // namespace tarrow
