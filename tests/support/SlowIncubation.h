#pragma once

// Incubation as on a loaded machine: each turn of the event loop makes as little of an
// asynchronous page as the engine allows, so the page is made across many turns with frames, and
// the incubators nested in it (a Repeater's rows), running in between.
#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

namespace tarrow::test {

class SlowIncubation final : public QQmlIncubationController
{
protected:
    void incubatingObjectCountChanged(int count) override
    {
        if (count > 0) schedule();
    }

private:
    void schedule()
    {
        if (m_scheduled) return;
        m_scheduled = true;
        QTimer::singleShot(0, &m_context, [this] {
            m_scheduled = false;
            if (incubatingObjectCount() == 0) return;
            incubateFor(0);
            if (incubatingObjectCount() > 0) schedule();
        });
    }

    QObject m_context; // cancels a pending turn when the controller goes
    bool m_scheduled = false;
};

} // namespace tarrow::test
