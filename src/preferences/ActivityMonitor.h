#pragma once

#include "platform/foundation/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

namespace tarrow {

// Keeps the time the application last became active and looks at it every hour: twelve hours or
// more since then set it to now again. Runs for the life of the process. Main thread only.
class ActivityMonitor : public QObject
{
    Q_OBJECT
public:
    static constexpr double inactivityThreshold = 43200.0; // seconds
    static constexpr qint64 checkIntervalMs = 3600 * 1000;

    // Starts monitoring at once.
    explicit ActivityMonitor(Clock& clock, QObject* parent = nullptr);

    void startMonitoring();
    void checkInactivity();

    QDateTime lastActivityTime() const { return m_lastActivityTime; }
    bool isMonitoring() const { return m_isMonitoring; }

private:
    Clock& m_clock;
    QDateTime m_lastActivityTime;
    QPointer<ClockTimer> m_timer;
    bool m_isMonitoring = false;
};

} // namespace tarrow
