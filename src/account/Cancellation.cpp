/*
 * Implements the cancellable sleep: a single-shot timer from the injected clock and an optional
 * cancellation state can both wake one suspended coroutine, and whichever fires first resumes it.
 * The sleep then throws if the token was cancelled.
 */
#include "account/Cancellation.h"

#include <coroutine>

namespace tarrow {

namespace {

// Resumes on whichever comes first: the timer or the cancellation.
struct CancellableTimerAwaiter
{
    ClockTimer* timer;
    CancellationState* state;
    // This flag is shared by both connected lambdas, so only the first of the timer and the
    // cancellation resumes the coroutine. The later one sees the flag and returns.
    std::shared_ptr<bool> resumed = std::make_shared<bool>(false);
    QMetaObject::Connection cancelConnection;

    // An already cancelled token skips the suspension, and await_suspend never runs.
    bool await_ready() const noexcept { return state && state->isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto once = [handle, flag = resumed] {
            if (*flag) return;
            *flag = true;
            handle.resume();
        };
        QObject::connect(timer, &ClockTimer::timeout, timer, once, Qt::SingleShotConnection);
        if (state) cancelConnection = QObject::connect(state, &CancellationState::cancelled, timer, once);
    }
    // The cancel connection is dropped on resume so that a later cancel cannot touch the finished
    // wait. The timer connection is single-shot and needs no disconnect.
    void await_resume() { QObject::disconnect(cancelConnection); }
};

} // namespace

QCoro::Task<> sleepUnlessCancelled(Clock& clock, qint64 ms, CancelToken token)
{
    ClockTimer* timer = clock.createTimer(nullptr);
    timer->setSingleShot(true);
    timer->start(ms);
    // A named awaiter: GCC 12 mishandles non-trivial temporaries inside a co_await expression.
    CancellableTimerAwaiter awaiter{timer, token.state(), std::make_shared<bool>(false), {}};
    co_await awaiter;
    timer->stop();
    timer->deleteLater();
    // A normal timeout returns; the throw happens only when the token reports cancelled after the
    // wake-up.
    if (token.isCancelled()) throw CancellationError();
}

} // namespace tarrow
