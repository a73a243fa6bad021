/*
 * Tracks the last time the application became active. Each activation resets that time to now, and
 * an hourly check resets it once twelve hours have passed without an activation.
 */
#include "preferences/ActivityMonitor.h"

#include "platform/foundation/Clock.h"

#include <QGuiApplication>

namespace tarrow {

ActivityMonitor::ActivityMonitor(Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_lastActivityTime(clock.now())
{
    startMonitoring();
}

void ActivityMonitor::startMonitoring()
{
    // Without this guard, a second call would add another timer and another state connection.
    if (m_isMonitoring) return;
    m_isMonitoring = true;
    m_lastActivityTime = m_clock.now();
    // The timer and the connection belong to this object: nothing fires once it is gone.
    m_timer = m_clock.repeating(checkIntervalMs, this, [this] { checkInactivity(); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) m_lastActivityTime = m_clock.now();
        });
}

void ActivityMonitor::checkInactivity()
{
    if (!m_isMonitoring) return;
    // msecsTo divided by 1000.0 gives seconds with a fraction: 43,200,000 ms gives 43200.0, which
    // meets the threshold.
    const double elapsed = m_lastActivityTime.msecsTo(m_clock.now()) / 1000.0;
    if (elapsed < inactivityThreshold) return;
    m_lastActivityTime = m_clock.now();
}

} // namespace tarrow
