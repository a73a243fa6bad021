#pragma once

#include "audio/processing/AudioBuffer.h"

#include <mutex>
#include <optional>

namespace tarrow {

// Hand-over of the newest processed buffer from the recorder's encoding queue to the level meter on
// the main thread. The lock only guards the swap; the measurement runs outside it.
class PCMBufferLevelMonitor
{
public:
    static constexpr float kSilenceDb = -200.0f;

    // Encoding queue.
    void store(Pcm16Buffer buffer);

    // Level of the newest stored buffer in dBFS (RMS), taking it out: a buffer is measured once.
    // With nothing stored since the last read the answer is 0.0 (full scale), as the meter expects.
    float currentLevel();

    static float levelDb(const int16_t* samples, std::size_t count);
    static float levelDb(const float* samples, std::size_t count);

private:
    std::mutex m_mutex;
    std::optional<Pcm16Buffer> m_latest;
};

} // namespace tarrow
