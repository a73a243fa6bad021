/*
 * Measures the RMS level in dBFS of 16-bit or float sample blocks, and passes the newest processed
 * buffer from the writer to a reader that measures it once. store replaces any unread buffer, and
 * currentLevel takes it out under the lock before measuring it.
 */
#include "audio/processing/PCMBufferLevelMonitor.h"

#include <algorithm>
#include <cmath>

namespace tarrow {

namespace {
float toDb(double meanSquare)
{
    // Clamping the RMS at 1e-10 puts the floor at exactly -200 dB (kSilenceDb), so an all-zero
    // buffer gives -200 instead of minus infinity.
    return float(20.0 * std::log10(std::max(std::sqrt(meanSquare), 1e-10)));
}
} // namespace

void PCMBufferLevelMonitor::store(Pcm16Buffer buffer)
{
    std::lock_guard lock(m_mutex);
    m_latest = std::move(buffer);
}

float PCMBufferLevelMonitor::currentLevel()
{
    std::optional<Pcm16Buffer> buffer;
    {
        std::lock_guard lock(m_mutex);
        buffer.swap(m_latest);
    }
    if (!buffer) return 0.0f;
    return levelDb(buffer->samples.data(), buffer->samples.size());
}

float PCMBufferLevelMonitor::levelDb(const int16_t* samples, std::size_t count)
{
    if (count == 0) return kSilenceDb;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = samples[i] / 32768.0;
        sum += x * x;
    }
    return toDb(sum / double(count));
}

float PCMBufferLevelMonitor::levelDb(const float* samples, std::size_t count)
{
    if (count == 0) return kSilenceDb;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return toDb(sum / double(count));
}

} // namespace tarrow
