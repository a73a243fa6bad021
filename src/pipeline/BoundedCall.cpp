#include "pipeline/BoundedCall.h"

#include <cmath>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

namespace tarrow {

namespace {
struct Race
{
    std::optional<PipelineResult> result;
    std::exception_ptr error;
    bool decided = false;
    bool operationEnded = false;
    std::coroutine_handle<> waiter;
    std::unique_ptr<QObject> context = std::make_unique<QObject>(); // owns the timer and connections
    ClockTimer* timer = nullptr;

    void decide(std::optional<PipelineResult> r, std::exception_ptr e)
    {
        if (decided) return;
        decided = true;
        result = std::move(r);
        error = std::move(e);
    }
    void operationFinished()
    {
        operationEnded = true;
        if (timer) timer->stop();
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
};

struct UntilEnded
{
    std::shared_ptr<Race> race;
    bool await_ready() const noexcept { return race->operationEnded; }
    void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
    void await_resume() const noexcept {}
};

QCoro::Task<> runOperation(std::shared_ptr<Race> race, BoundedOperation operation, CancelToken token)
{
    try {
        PipelineResult r = co_await operation(token);
        race->decide(std::move(r), {});
    } catch (...) {
        race->decide(std::nullopt, std::current_exception());
    }
    race->operationFinished();
}

qint64 limitInMs(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    // Whole nanoseconds, as the limit is specified; the clock counts milliseconds.
    const auto nanos = static_cast<qint64>(seconds * 1e9);
    return nanos / 1'000'000;
}
} // namespace

QCoro::Task<PipelineResult> withTimeout(double seconds, QString operationName, BoundedOperation operation,
                                        Clock& clock, CancelToken caller)
{
    auto race = std::make_shared<Race>();
    const CancelToken token = CancelToken::create();

    race->timer = clock.createTimer(race->context.get());
    QObject::connect(race->timer, &ClockTimer::timeout, race->context.get(), [race, token, operationName] {
        if (race->operationEnded) return;
        race->decide(std::nullopt, std::make_exception_ptr(TimeoutError(operationName)));
        token.cancel();
    });
    if (caller.state()) {
        QObject::connect(caller.state(), &CancellationState::cancelled, race->context.get(), [race, token] {
            if (race->timer) race->timer->stop();
            token.cancel();
        });
    }
    if (caller.isCancelled()) token.cancel();
    race->timer->start(limitInMs(seconds));

    // Started eagerly; it owns its frame, so dropping the task object does not stop it.
    runOperation(race, std::move(operation), token);

    // Named: GCC 12 can destroy a temporary awaiter twice, dropping a reference to the race it
    // does not hold (the race was freed while the operation still used it).
    UntilEnded untilEnded{race};
    co_await untilEnded;
    race->context.reset();
    if (race->error) std::rethrow_exception(race->error);
    co_return *race->result;
}

} // namespace tarrow
