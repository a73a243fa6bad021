#pragma once

#include "audio/processing/PCMBufferLevelMonitor.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

namespace tarrow {

class Clock;
class ClockTimer;

// The scrolling row of level bars of the recording notch: every 0.05 s it reads the newest level,
// maps -55 … -9 dBFS to an empty … full bar with a small ripple, and shifts the row by one.
// Main thread only.
class AudioLevelMonitor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<float> audioLevels READ audioLevels NOTIFY audioLevelsChanged)
public:
    static constexpr qint64 kTickMs = 50;

    AudioLevelMonitor(int barCount, Clock& clock, QObject* parent = nullptr);
    ~AudioLevelMonitor() override;

    // Starts ticking on monitor's levels; call stopMonitoring() before starting again.
    void startMonitoring(std::shared_ptr<PCMBufferLevelMonitor> monitor);
    // Stops ticking and lets the bars rest at random heights between 0.05 and 0.15.
    void stopMonitoring();

    QList<float> audioLevels() const { return m_levels; }
    int barCount() const { return m_barCount; }

Q_SIGNALS:
    void audioLevelsChanged();

private:
    void tick();
    void setLevels(QList<float> levels);

    Clock& m_clock;
    int m_barCount;
    float m_noisePhase = 0.0f;
    float m_noiseFrequency = 2.0f;
    QList<float> m_levels;
    std::shared_ptr<PCMBufferLevelMonitor> m_pcmLevelMonitor;
    QPointer<ClockTimer> m_timer;
};

} // namespace tarrow
