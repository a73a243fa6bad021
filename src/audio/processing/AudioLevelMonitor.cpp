/*
 * Drives a fixed-length row of bars from a repeating timer. On each tick the oldest bar is
 * dropped, one is appended for the latest level plus a sine ripple, and views are notified.
 */
#include "audio/processing/AudioLevelMonitor.h"

#include "platform/foundation/Clock.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace tarrow {

AudioLevelMonitor::AudioLevelMonitor(int barCount, Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_barCount(std::max(1, barCount)), m_levels(m_barCount, 0.4f)
{
}

AudioLevelMonitor::~AudioLevelMonitor() = default;

void AudioLevelMonitor::startMonitoring(std::shared_ptr<PCMBufferLevelMonitor> monitor)
{
    m_pcmLevelMonitor = std::move(monitor);
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    // Any earlier timer is stopped first, so only one tick stream runs at a time.
    m_timer = m_clock.repeating(kTickMs, this, [this] { tick(); });
}

void AudioLevelMonitor::stopMonitoring()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    m_pcmLevelMonitor.reset();
    QList<float> rest(m_barCount);
    for (float& bar : rest)
        bar = float(0.05 + QRandomGenerator::global()->generateDouble() * 0.1);
    setLevels(std::move(rest));
}

void AudioLevelMonitor::tick()
{
    // Example: -9 dBFS gives x = 46, and 46/55 × 1.2 ≈ 1.004, clipped to 1. At -55 dBFS, or with
    // no monitor, only the ripple term is left, between 0.03 and 0.09.
    const float x = m_pcmLevelMonitor ? m_pcmLevelMonitor->currentLevel() + 55.0f : -5.0f;
    m_noisePhase += 0.1f;
    const float ripple = std::sin(m_noisePhase * m_noiseFrequency);
    QList<float> next = m_levels.mid(1);
    next.append(std::min(1.0f, std::max(0.0f, x / 55.0f) * 1.2f + ((ripple + 1.0f) * 0.03f + 0.03f)));
    setLevels(std::move(next));
}

void AudioLevelMonitor::setLevels(QList<float> levels)
{
    m_levels = std::move(levels);
    Q_EMIT audioLevelsChanged();
}

} // namespace tarrow
