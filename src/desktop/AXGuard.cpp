/*
 * Runs each call's work on a worker pool and resumes the waiting coroutine on the main thread when
 * the work returns or its deadline passes, whichever comes first. start arms the deadline timer
 * and queues the work; finished and timedOut race, and the resumed flag lets only the first of
 * them resume the waiter. A work that returns after its call was abandoned only lowers the
 * abandoned count.
 */
#include "desktop/AXGuard.h"

#include <QCoreApplication>
#include <QPointer>

namespace tarrow {

AXGuard::AXGuard(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock)
{
    // Room for the abandoned calls plus the ones being waited for.
    m_pool.setMaxThreadCount(kMaxAbandoned + 2);
    // Direct reads have a pool of their own, so guarded calls that hang do not take their workers.
    m_directPool.setMaxThreadCount(4);
}

AXGuard::~AXGuard()
{
    // Workers may still hang in another application; they finish on their own and only touch
    // their own call state.
    m_pool.clear();
    m_directPool.clear();
}

void AXGuard::start(const std::shared_ptr<Call>& call, std::coroutine_handle<> waiter, qint64 timeoutMs)
{
    call->waiter = waiter;
    QPointer<AXGuard> self(this);
    auto run = [call, self] {
        try {
            call->work();
            call->completed = true;
        } catch (...) {
            call->completed = false;
        }
        // Queued on the application object, so finished runs on the main thread; self skips it
        // when the guard is gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [call, self] {
                if (self) self->finished(call);
            },
            Qt::QueuedConnection);
    };
    // direct passes -1: no timer, and the work goes to the direct pool.
    if (timeoutMs >= 0) call->timer = m_clock.singleShot(timeoutMs, this, [this, call] { timedOut(call); });
    (timeoutMs >= 0 ? m_pool : m_directPool).start(std::move(run));
}

void AXGuard::finished(const std::shared_ptr<Call>& call)
{
    if (call->resumed) {
        // The hung worker has returned and no longer counts against kMaxAbandoned.
        if (call->abandoned) --m_abandoned;
        return;
    }
    call->resumed = true;
    if (call->timer) {
        // Stopped so that timedOut cannot fire for a call that finished in time.
        call->timer->stop();
        call->timer->deleteLater();
        call->timer = nullptr;
    }
    call->waiter.resume();
}

void AXGuard::timedOut(const std::shared_ptr<Call>& call)
{
    if (call->resumed) return;
    call->resumed = true;
    call->abandoned = true;
    ++m_abandoned;
    if (call->timer) {
        call->timer->deleteLater();
        call->timer = nullptr;
    }
    call->waiter.resume();
}

} // namespace tarrow
