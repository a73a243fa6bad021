#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class ClockTimer;

// A one-shot QML timer on the process clock, so page timelines run in virtual time in tests.
// Starting it (running true, or start()) counts `interval` from that moment.
class ClockTimerItem : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ClockTimer)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

public:
    using QObject::QObject;
    ~ClockTimerItem() override;

    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool running() const { return m_running; }
    void setRunning(bool running);

    Q_INVOKABLE void start() { setRunning(false), setRunning(true); }
    Q_INVOKABLE void stop() { setRunning(false); }

Q_SIGNALS:
    void intervalChanged();
    void runningChanged();
    void triggered();

private:
    int m_interval = 0;
    bool m_running = false;
    QPointer<ClockTimer> m_timer;
};

} // namespace tarrow
