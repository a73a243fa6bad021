/*
 * Supplies SystemClock with real QTimers and VirtualClock, whose timers fire only inside
 * advance(). Clock's singleShot, repeating and sleep build on createTimer alone, so they behave
 * the same on both. Each VirtualTimer joins its clock's list at construction and leaves it at
 * destruction; advance() scans that list, moves time to the earliest due timer and fires it.
 */
#include "platform/foundation/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <coroutine>

namespace tarrow {

namespace {

class SystemTimer final : public ClockTimer
{
public:
    explicit SystemTimer(QObject* parent) : ClockTimer(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        // The QTimer always repeats; single-shot works by stopping it before emitting, so a slot
        // that calls start() again leaves the timer running.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_singleShot) m_timer.stop();
            Q_EMIT timeout();
        });
    }
    void start(qint64 ms) override
    {
        m_timer.setSingleShot(false);
        // QTimer takes int milliseconds: a negative value becomes 0 and a larger one is capped at
        // INT_MAX.
        m_timer.start(int(std::clamp<qint64>(ms, 0, INT_MAX)));
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

// Outside the anonymous namespace so VirtualClock's friend declaration names it and it can reach
// the clock's list and counters.
class VirtualTimer final : public ClockTimer
{
public:
    VirtualTimer(VirtualClock* clock, QObject* parent) : ClockTimer(parent), m_clock(clock)
    {
        m_clock->m_timers.push_back(this);
    }
    ~VirtualTimer() override
    {
        // m_clock is null when the clock was destroyed first; its destructor clears it on every
        // timer.
        if (m_clock) std::erase(m_clock->m_timers, this);
    }
    void start(qint64 ms) override
    {
        m_interval = std::max<qint64>(ms, 0);
        m_due = m_clock->m_elapsed + m_interval;
        m_sequence = ++m_clock->m_sequence;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    VirtualClock* m_clock;
    qint64 m_interval = 0;
    qint64 m_due = 0;
    quint64 m_sequence = 0;
    bool m_active = false;

    void fire()
    {
        if (m_singleShot) {
            m_active = false;
        } else {
            // At least 1 ms, so a zero interval still moves forward and advance() ends; a new
            // sequence puts the timer behind others due at the same instant.
            m_due += std::max<qint64>(m_interval, 1);
            m_sequence = ++m_clock->m_sequence;
        }
        Q_EMIT timeout();
    }
};

ClockTimer* Clock::singleShot(qint64 ms, QObject* context, std::function<void()> fn)
{
    ClockTimer* timer = createTimer(context);
    timer->setSingleShot(true);
    // With a context the timer is its child, so destroying the context drops the pending call;
    // with none, the timer deletes itself after fn ran.
    const bool selfDelete = context == nullptr;
    QObject::connect(timer, &ClockTimer::timeout, timer, [timer, fn = std::move(fn), selfDelete] {
        fn();
        if (selfDelete) timer->deleteLater();
    });
    timer->start(ms);
    return timer;
}

ClockTimer* Clock::repeating(qint64 ms, QObject* context, std::function<void()> fn)
{
    ClockTimer* timer = createTimer(context);
    timer->setSingleShot(false);
    QObject::connect(timer, &ClockTimer::timeout, timer, std::move(fn));
    timer->start(ms);
    return timer;
}

namespace {
// Resumes the coroutine straight from the timer's signal, so virtual time needs no event loop turn.
struct TimerAwaiter
{
    ClockTimer* timer;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The single-shot connection resumes the handle once, even if the timer fires again.
        QObject::connect(
            timer, &ClockTimer::timeout, timer, [handle] { handle.resume(); }, Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}
};
} // namespace

QCoro::Task<> Clock::sleep(qint64 ms)
{
    ClockTimer* timer = createTimer(nullptr);
    timer->setSingleShot(true);
    timer->start(ms);
    co_await TimerAwaiter{timer};
    timer->deleteLater();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

qint64 SystemClock::elapsedMs() const
{
    static QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return origin.elapsed();
}

ClockTimer* SystemClock::createTimer(QObject* parent)
{
    return new SystemTimer(parent);
}

VirtualClock::VirtualClock(QDateTime start) : m_startWall(std::move(start)) {}

VirtualClock::~VirtualClock()
{
    // Timers can outlive the clock under their parents; unlinking keeps their destructors off the
    // freed list.
    for (auto* t : m_timers)
        t->m_clock = nullptr;
}

QDateTime VirtualClock::now() const
{
    return m_startWall.addMSecs(m_elapsed + m_wallOffset);
}

ClockTimer* VirtualClock::createTimer(QObject* parent)
{
    return new VirtualTimer(this, parent);
}

void VirtualClock::advance(qint64 ms)
{
    // Negative ms counts as 0, which still fires timers already due, such as one started with 0.
    const qint64 target = m_elapsed + std::max<qint64>(ms, 0);
    for (;;) {
        // The list is scanned again each round, so timers a callback starts or restarts within the
        // target fire in this same call.
        VirtualTimer* next = nullptr;
        for (auto* t : m_timers) {
            if (!t->m_active || t->m_due > target) continue;
            // Earliest due time wins, then the lower sequence, i.e. the one started first. E.g.
            // advance(100) with a repeating 30 ms timer fires it at 30, 60 and 90, then time ends
            // at 100.
            if (!next || t->m_due < next->m_due ||
                (t->m_due == next->m_due && t->m_sequence < next->m_sequence))
                next = t;
        }
        if (!next) break;
        m_elapsed = std::max(m_elapsed, next->m_due);
        next->fire();
        // Let queued work that the timer started (continuations, runOnMain) happen at this instant.
        QCoreApplication::processEvents();
    }
    // A callback may have advanced further itself; time never goes back.
    m_elapsed = std::max(m_elapsed, target);
}

void VirtualClock::setNow(const QDateTime& now)
{
    // Chosen so now() returns the given time at once and keeps moving with advance(): with elapsed
    // 5000, setNow one hour past the start gives an offset of 3595000, and advance(1000) then
    // reads one hour and one second past it.
    m_wallOffset = m_startWall.msecsTo(now) - m_elapsed;
}

int VirtualClock::activeTimerCount() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](auto* t) { return t->m_active; }));
}

} // namespace tarrow
