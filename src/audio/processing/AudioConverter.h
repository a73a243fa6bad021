#pragma once

#include "audio/processing/AudioBuffer.h"

#include <memory>
#include <optional>

namespace tarrow {

namespace internal {
class PolyphaseResampler;
}

// Streaming converter from captured float audio (any rate, any channel count) to mono 16-bit at one
// fixed output rate: the recorder's 24 kHz working format, or 16 kHz for the streaming recogniser.
// Channels are averaged, then resampled. The resampler keeps its state between calls, so
// consecutive buffers join without a gap; it is rebuilt (and its state dropped) when the input
// format changes. Not thread-safe: one instance belongs to one serial queue.
class AudioConverter
{
public:
    explicit AudioConverter(int outputSampleRate);
    ~AudioConverter();
    AudioConverter(AudioConverter&&) noexcept;
    AudioConverter& operator=(AudioConverter&&) noexcept;

    // The converted samples (possibly fewer than the duration suggests while the filter holds some
    // back), or nullopt when the input format cannot be converted.
    std::optional<Pcm16Buffer> convert(const AudioBuffer& input);

    // Drops the resampler and the samples it holds back (a new recording).
    void reset();

    int outputSampleRate() const { return m_outputRate; }

    // Float in [-1, 1] to 16-bit, rounded and clipped.
    static int16_t toInt16(float sample);

private:
    int m_outputRate;
    AudioFormat m_inputFormat;
    std::unique_ptr<internal::PolyphaseResampler> m_resampler;
    std::vector<float> m_mono;
    std::vector<float> m_resampled;
};

} // namespace tarrow
