#pragma once

#include "desktop/ShortcutSender.h"
#include "platform/foundation/Clock.h"

#include <QList>

namespace tarrow {

// Records the keystrokes it is asked to send, with the Clock's time; can be told to fail.
class SimShortcutSender final : public ShortcutSender
{
public:
    struct Event
    {
        QChar character;
        bool down;
        qint64 atMs;
    };

    explicit SimShortcutSender(Clock& clock = Clock::shared()) : m_clock(clock) {}

    bool postShortcutKey(QChar character, bool down) override
    {
        if (m_failing) return false;
        m_events.append({character, down, m_clock.elapsedMs()});
        if (m_onEvent) m_onEvent(m_events.last());
        return true;
    }

    void setFailing(bool failing) { m_failing = failing; }
    void onEvent(std::function<void(const Event&)> fn) { m_onEvent = std::move(fn); }
    const QList<Event>& events() const { return m_events; }

private:
    Clock& m_clock;
    QList<Event> m_events;
    std::function<void(const Event&)> m_onEvent;
    bool m_failing = false;
};

} // namespace tarrow
