#pragma once

#include "audio/capture/CapturedBuffer.h"
#include "platform/audio/AudioTypes.h"

#include <chrono>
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
    // Stops the device. What was captured before and not yet handed out stays available to
    // dequeueAudioBuffer() until the next start.
    virtual void stopCapture() = 0;
    // For a stop that cannot wait for the event loop: blocks until a stream still being started
    // has come up (it may already be capturing) and reports it, completion included, before
    // returning. A device lookup still under way is not waited for: no stream runs yet.
    virtual void awaitStart() = 0;
    // A job for another thread that waits (at most maxWaitMs) for the audio the running capture
    // still owes up to `releasedAt`; empty when there is nothing to wait for.
    virtual std::function<void()> owedAudioWait(std::chrono::steady_clock::time_point releasedAt,
                                                int maxWaitMs) const
    {
        return {};
    }
    // The device the running capture records; nullopt when none runs.
    virtual std::optional<AudioDeviceID> capturedDevice() const { return std::nullopt; }
    // The oldest audio not yet handed out: one segment per device format, so call it until it
    // yields nothing to take everything.
    virtual std::optional<CapturedBuffer> dequeueAudioBuffer() = 0;
};

} // namespace tarrow
