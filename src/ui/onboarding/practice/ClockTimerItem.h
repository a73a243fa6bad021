#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace tarrow {

class Clock;
class ClockTimer;

// A one-shot QML timer on the clock installed on its engine (installClock), so page timelines run
// in virtual time in tests. Starting it (running true, or start()) counts `interval` from that
// moment. On an engine without a clock it never fires.
class ClockTimerItem : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(ClockTimer)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

public:
    using QObject::QObject;
    ~ClockTimerItem() override;

    // What every ClockTimer the engine makes runs on; QML makes the timers, so they cannot be
    // handed the clock. Main thread, before the engine builds the first one.
    static void installClock(QQmlEngine& engine, Clock& clock);

    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool running() const { return m_running; }
    void setRunning(bool running);

    void classBegin() override { m_complete = false; }
    // Starts a timer declared running only once every property, the interval too, is set.
    void componentComplete() override;

    Q_INVOKABLE void start() { setRunning(false), setRunning(true); }
    Q_INVOKABLE void stop() { setRunning(false); }

Q_SIGNALS:
    void intervalChanged();
    void runningChanged();
    void triggered();

private:
    void arm();

    int m_interval = 0;
    bool m_running = false;
    bool m_complete = true;
    QPointer<ClockTimer> m_timer;
};

} // namespace tarrow
