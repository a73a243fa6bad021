#include "ClockTimerItem.h"

#include "platform/foundation/Clock.h"

namespace tarrow {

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
    {
        m_timer = Clock::shared().singleShot(m_interval, this, [this] {
            m_timer = nullptr;
            m_running = false;
            Q_EMIT runningChanged();
            Q_EMIT triggered();
        });
    }
}

} // namespace tarrow
