#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace tarrow {

// A timer of a Clock. Single-shot by default; start() restarts it.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(qint64 ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }

Q_SIGNALS:
    void timeout();

protected:
    bool m_singleShot = true;
};

// Wall time, monotonic time and timers. Services take a Clock& from their creator so tests can run
// minutes of timers in virtual time with VirtualClock.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;    // UTC
    virtual qint64 elapsedMs() const = 0; // monotonic, from an arbitrary origin
    virtual ClockTimer* createTimer(QObject* parent = nullptr) = 0;

    // Calls fn once after ms; dropped when context is destroyed first. Returns the timer (owned by
    // context, or deleting itself after firing when context is null).
    ClockTimer* singleShot(qint64 ms, QObject* context, std::function<void()> fn);
    // Calls fn every ms until the returned timer (owned by context) is stopped or destroyed.
    ClockTimer* repeating(qint64 ms, QObject* context, std::function<void()> fn);
    // Awaitable pause.
    QCoro::Task<> sleep(qint64 ms);
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    qint64 elapsedMs() const override;
    ClockTimer* createTimer(QObject* parent = nullptr) override;
};

// Deterministic time for tests: nothing moves until advance() is called, and advance() fires every
// due timer in order of its due time, with now() set to that due time while it runs.
class VirtualClock final : public Clock
{
public:
    explicit VirtualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
    ~VirtualClock() override;

    QDateTime now() const override;
    qint64 elapsedMs() const override { return m_elapsed; }
    ClockTimer* createTimer(QObject* parent = nullptr) override;

    void advance(qint64 ms);
    // Moves wall time without firing timers (a clock change, a sleep of the machine).
    void setNow(const QDateTime& now);
    int activeTimerCount() const;

private:
    friend class VirtualTimer;
    std::vector<class VirtualTimer*> m_timers;
    QDateTime m_startWall;
    qint64 m_wallOffset = 0;
    qint64 m_elapsed = 0;
    quint64 m_sequence = 0;
};

} // namespace tarrow
