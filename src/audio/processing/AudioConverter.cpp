/*
 * Turns each captured float buffer into mono 16-bit at the output rate in three steps: average the
 * channels, run the polyphase resampler, then round and clip each sample. The resampler is created
 * lazily and rebuilt whenever a buffer's format differs from the last one seen, so switching
 * devices drops the filter state held from the old format.
 */
#include "audio/processing/AudioConverter.h"

#include "audio/processing/internal/PolyphaseResampler.h"
#include "platform/foundation/Logger.h"

#include <cmath>

namespace tarrow {

namespace {
QString describe(const AudioFormat& f)
{
    return QStringLiteral("%1 Hz, %2 ch, float32").arg(f.sampleRate).arg(f.channels);
}
} // namespace

AudioConverter::AudioConverter(int outputSampleRate) : m_outputRate(outputSampleRate) {}
AudioConverter::~AudioConverter() = default;
AudioConverter::AudioConverter(AudioConverter&&) noexcept = default;
AudioConverter& AudioConverter::operator=(AudioConverter&&) noexcept = default;

void AudioConverter::reset()
{
    // Keeps the resampler and the remembered format, so a following buffer in the same format does
    // not rebuild it; only the resampler's own reset runs.
    if (m_resampler) m_resampler->reset();
}

int16_t AudioConverter::toInt16(float sample)
{
    if (std::isnan(sample)) return 0;
    // Example: 0.5 scales to 16384, and 1.0 scales to 32768, one past the 16-bit range, so it is
    // clipped to 32767; -1.0 stays -32768.
    const float scaled = std::nearbyint(sample * 32768.0f);
    if (scaled < -32768.0f) return -32768;
    if (scaled > 32767.0f) return 32767;
    return static_cast<int16_t>(scaled);
}

std::optional<Pcm16Buffer> AudioConverter::convert(const AudioBuffer& input)
{
    if (!m_resampler || input.format != m_inputFormat) {
        tlog(QStringLiteral("[re]creating AudioConverter for ") + describe(input.format) +
             QStringLiteral(" to ") + QStringLiteral("%1 Hz, 1 ch, int16").arg(m_outputRate));
        m_resampler.reset();
        m_inputFormat = input.format;
        // An invalid format (zero rate or channels) or a zero output rate leaves no resampler, so
        // each such buffer is logged and refused.
        if (input.format.isValid() && m_outputRate > 0)
            m_resampler =
                std::make_unique<internal::PolyphaseResampler>(input.format.sampleRate, m_outputRate);
    }
    if (!m_resampler) {
        tlog(QStringLiteral("unable to create AudioConverter"));
        return std::nullopt;
    }

    const std::size_t frames = input.frames();
    const int channels = input.format.channels;
    const float* mono = input.samples.data();
    if (channels > 1) {
        m_mono.resize(frames);
        const float scale = 1.0f / float(channels);
        // Example: a stereo frame (0.4, 0.2) becomes 0.3. Mono input skips this loop and is read
        // in place.
        for (std::size_t i = 0; i < frames; ++i) {
            const float* frame = &input.samples[i * channels];
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += frame[c];
            m_mono[i] = sum * scale;
        }
        mono = m_mono.data();
    }
    m_resampled.clear();
    m_resampler->process(mono, frames, m_resampled);

    Pcm16Buffer out;
    out.sampleRate = m_outputRate;
    out.samples.resize(m_resampled.size());
    for (std::size_t i = 0; i < m_resampled.size(); ++i)
        out.samples[i] = toInt16(m_resampled[i]);
    return out;
}

} // namespace tarrow
