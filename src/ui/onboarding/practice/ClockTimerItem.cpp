/*
 * A QML one-shot timer whose countdown runs on the Clock stored on its engine, armed only after
 * component completion when declared running. Each arm replaces the previous timer; on firing it
 * clears running, then emits runningChanged and triggered.
 */
#include "ClockTimerItem.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/InstalledOn.h"
#include "platform/foundation/Logger.h"

#include <QQmlEngine>

namespace tarrow {

void ClockTimerItem::installClock(QQmlEngine& engine, Clock& clock)
{
    installOn<Clock*>(engine, &clock);
}

ClockTimerItem::~ClockTimerItem()
{
    delete m_timer;
}

void ClockTimerItem::setInterval(int ms)
{
    if (ms == m_interval) return;
    m_interval = ms;
    Q_EMIT intervalChanged();
}

void ClockTimerItem::setRunning(bool running)
{
    if (running == m_running) return;
    m_running = running;
    // Any change of running drops the pending timer, so start() (false then true) restarts the
    // count from now.
    delete m_timer;
    if (running && m_complete) arm();
    Q_EMIT runningChanged();
}

void ClockTimerItem::componentComplete()
{
    m_complete = true;
    if (m_running) arm();
}

void ClockTimerItem::arm()
{
    delete m_timer;
    Clock* const* clock = installedOn<Clock*>(qmlEngine(this));
    if (!clock) {
        tlog(QStringLiteral("[ClockTimer] Started on an engine without a clock: it never fires"));
        return;
    }
    m_timer = (*clock)->singleShot(m_interval, this, [this] {
        m_timer = nullptr;
        m_running = false;
        Q_EMIT runningChanged();
        Q_EMIT triggered();
    });
}

} // namespace tarrow
