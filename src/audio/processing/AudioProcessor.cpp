/*
 * Stages incoming samples in a fixed 240-sample array and hands each full block to the processor,
 * or copies it through. The remainder is kept for the next call. Flush pads the last partial block
 * with silence.
 */
#include "audio/processing/AudioProcessor.h"

#include "platform/foundation/Logger.h"

#include <algorithm>
#include <cstring>

namespace tarrow {

AudioProcessor::AudioProcessor(std::unique_ptr<TarrowAudioProcessor> processor)
    : m_processor(std::move(processor))
{
    // A processor with another block size would not match the staging array, so it is dropped and
    // blocks pass through unprocessed.
    if (m_processor && m_processor->blockSize() != kBlockSize) m_processor.reset();
}

void AudioProcessor::reset()
{
    m_stagedCount = 0;
    if (m_processor && m_processor->reset() != 0)
        tlog(QStringLiteral("Failed to initialize AudioProcessing"));
}

std::optional<Pcm16Buffer> AudioProcessor::process(const Pcm16Buffer& input)
{
    if (input.sampleRate != kSampleRate) return std::nullopt;

    const std::size_t n = input.samples.size();
    Pcm16Buffer out;
    out.sampleRate = kSampleRate;
    // The output size is fixed up front from the whole blocks this call completes. Example: 100
    // staged plus 400 new makes 500, so 480 samples are reserved. The first block takes 140 new
    // samples, the second takes 240, and 20 stay staged.
    out.samples.resize((n + m_stagedCount) / kBlockSize * kBlockSize);

    std::size_t read = 0, written = 0;
    while (read < n) {
        const std::size_t take = std::min(n - read, kBlockSize - m_stagedCount);
        std::memcpy(m_staging + m_stagedCount, input.samples.data() + read, take * sizeof(int16_t));
        read += take;
        m_stagedCount += take;
        if (m_stagedCount < kBlockSize) break;
        int16_t* block = out.samples.data() + written;
        if (m_processor) {
            // A failed block keeps whatever the module left; the stream goes on.
            if (const int status = m_processor->processInt16(m_staging, block); status != 0)
                tlog(QStringLiteral("int16 process fail: %1").arg(status));
        } else {
            std::memcpy(block, m_staging, sizeof m_staging);
        }
        written += kBlockSize;
        m_stagedCount = 0;
    }
    return out;
}

} // namespace tarrow

namespace tarrow {

Pcm16Buffer AudioProcessor::flush()
{
    Pcm16Buffer out;
    out.sampleRate = kSampleRate;
    if (m_stagedCount == 0) return out;
    const std::size_t staged = m_stagedCount;
    const Pcm16Buffer padding{kSampleRate, std::vector<int16_t>(kBlockSize - staged, 0)};
    // The padding is at the expected rate, so process does not return nullopt here.
    out = *process(padding);
    out.samples.resize(staged);
    return out;
}

} // namespace tarrow
