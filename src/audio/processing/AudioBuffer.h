#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarrow {

// What the capture side hands over: interleaved 32-bit float frames at the device's own rate and
// channel count. The format may change from one buffer to the next (another device, another rate).
struct AudioFormat
{
    int sampleRate = 0;
    int channels = 0;

    bool isValid() const { return sampleRate > 0 && channels > 0; }
    bool operator==(const AudioFormat&) const = default;
};

struct AudioBuffer
{
    AudioFormat format;
    std::vector<float> samples; // interleaved, frames() * format.channels values, nominal range [-1, 1]

    std::size_t frames() const
    {
        return format.channels > 0 ? samples.size() / static_cast<std::size_t>(format.channels) : 0;
    }
};

// The working format after conversion: mono signed 16-bit at one sample rate.
struct Pcm16Buffer
{
    int sampleRate = 0;
    std::vector<int16_t> samples;
};

} // namespace tarrow
