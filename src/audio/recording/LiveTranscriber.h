#pragma once

#include "audio/processing/AudioBuffer.h"

#include <QString>

#include <functional>
#include <optional>

namespace tarrow {

// A recogniser that hears the recording while it is made (fast transcription). The capture front
// end starts one per recording, feeds it every raw buffer and finishes it at the stop.
class LiveTranscriber
{
public:
    using Completion = std::function<void(std::optional<QString>)>;
    virtual ~LiveTranscriber() = default;
    // Main thread.
    virtual void start() = 0;
    // The recorder's encoding queue, one buffer at a time.
    virtual void sendAudio(const AudioBuffer& buffer) = 0;
    // Main thread. With waitForTranscript the completion gets the final transcript (or none when
    // the stream failed, or gave up waiting before it had heard any words; empty only when the
    // recogniser itself answered that nothing was said); without, the stream is closed and the
    // completion gets none. The completion runs exactly once, on the main thread.
    virtual void finish(bool waitForTranscript, Completion completion) = 0;
};

} // namespace tarrow
