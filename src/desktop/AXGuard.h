#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"

#include <QCoroTask>
#include <QObject>
#include <QThreadPool>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace tarrow {

// Runs accessibility calls, which block for as long as the target application takes to answer,
// on worker threads, so no caller thread ever blocks on them. Guarded calls are waited for at most
// a deadline on the Clock; a call that missed its deadline is abandoned (never waited for again)
// and, while too many abandoned calls still hang, new guarded calls give none at once instead of
// piling up more blocked workers. Use from the thread the guard lives on (the main thread).
class AXGuard : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kTimeoutMs = 500;
    static constexpr int kMaxAbandoned = 4;

    explicit AXGuard(Clock& clock, QObject* parent = nullptr);
    ~AXGuard() override;

    Clock& clock() const { return m_clock; }
    int abandonedInFlight() const { return m_abandoned; }

    // op's result, or none when it did not finish within timeoutMs (or could not be started).
    template <typename T>
    QCoro::Task<std::optional<T>> withTimeout(std::function<std::optional<T>()> op,
                                              qint64 timeoutMs = kTimeoutMs);

    // op's result without a deadline (a direct read); it still runs off the caller's thread.
    template <typename T> QCoro::Task<T> direct(std::function<T()> op);

private:
    struct Call
    {
        std::function<void()> work;
        std::coroutine_handle<> waiter;
        ClockTimer* timer = nullptr;
        bool completed = false; // work returned normally
        bool resumed = false;
        bool abandoned = false;
    };
    struct Await
    {
        AXGuard* guard;
        std::shared_ptr<Call> call;
        qint64 timeoutMs; // < 0: no deadline
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { guard->start(call, handle, timeoutMs); }
        // True when the work finished before the deadline.
        bool await_resume() const noexcept { return !call->abandoned; }
    };

    void start(const std::shared_ptr<Call>& call, std::coroutine_handle<> waiter, qint64 timeoutMs);
    void finished(const std::shared_ptr<Call>& call);
    void timedOut(const std::shared_ptr<Call>& call);

    Clock& m_clock;
    QThreadPool m_pool;
    QThreadPool m_directPool;
    int m_abandoned = 0;
};

template <typename T>
QCoro::Task<std::optional<T>> AXGuard::withTimeout(std::function<std::optional<T>()> op, qint64 timeoutMs)
{
    if (m_abandoned >= kMaxAbandoned) {
        tlog(QStringLiteral("⚠️ AX operation skipped: earlier operations still hang"));
        co_return std::nullopt;
    }
    auto box = std::make_shared<std::optional<T>>();
    auto call = std::make_shared<Call>();
    call->work = [op = std::move(op), box] { *box = op(); };
    Await wait{this, call, std::max<qint64>(timeoutMs, 0)};
    const bool inTime = co_await wait;
    if (!inTime) {
        tlog(QStringLiteral("⚠️ AX operation timed out after 500ms"));
        co_return std::nullopt;
    }
    if (!call->completed) {
        tlog(QStringLiteral("⚠️ AX operation did not complete properly"));
        co_return std::nullopt;
    }
    co_return *box;
}

template <typename T> QCoro::Task<T> AXGuard::direct(std::function<T()> op)
{
    auto box = std::make_shared<T>();
    auto call = std::make_shared<Call>();
    call->work = [op = std::move(op), box] { *box = op(); };
    Await wait{this, call, -1};
    co_await wait;
    co_return *box;
}

} // namespace tarrow
