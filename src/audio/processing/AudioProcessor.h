#pragma once

#include "audio/processing/AudioBuffer.h"
#include "audio/processing/TarrowAudioProcessor.h"

#include <memory>
#include <optional>

namespace tarrow {

// Cuts a 24 kHz mono 16-bit stream into 10 ms blocks (240 samples) for the voice processor, carrying
// an incomplete block over to the next call, so every output holds whole blocks only. Without a
// processor (the module could not start) the blocks pass through unprocessed rather than being lost.
// Not thread-safe: one instance belongs to one serial queue.
class AudioProcessor
{
public:
    static constexpr int kSampleRate = 24000;
    static constexpr std::size_t kBlockSize = 240;

    explicit AudioProcessor(std::unique_ptr<TarrowAudioProcessor> processor);

    // nullopt for input that is not at 24 kHz.
    std::optional<Pcm16Buffer> process(const Pcm16Buffer& input);

    // The staged samples (less than a block) processed as a block padded with silence, cut back to
    // their own length: the end of a recording.
    Pcm16Buffer flush();

    // Drops staged samples and the processor's delay line, so a new recording does not start with the
    // end of the previous one.
    void reset();

    bool hasProcessor() const { return m_processor != nullptr; }
    std::size_t stagedSampleCount() const { return m_stagedCount; }

private:
    std::unique_ptr<TarrowAudioProcessor> m_processor;
    int16_t m_staging[kBlockSize] = {};
    std::size_t m_stagedCount = 0;
};

} // namespace tarrow
