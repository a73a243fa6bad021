// The bounded call on virtual time: the winner decides, the loser is cancelled and waited for.
#include "pipeline/BoundedCall.h"
#include "support/TestHelpers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {
// An operation that answers (or throws) after ms on the clock and stops when cancelled.
struct FakeOperation
{
    // Virtual time the operation sleeps on; ms is how long it takes when not cancelled.
    VirtualClock& clock;
    qint64 ms;
    bool throws = false;
    bool sawCancel = false;
    bool ended = false;

    BoundedOperation make()
    {
        // Cancellation is caught only to record it, and ended is set before the rethrow, so a test
        // can see the losing operation really finished.
        return [this](CancelToken token) -> QCoro::Task<PipelineResult> {
            std::exception_ptr failure;
            try {
                co_await sleepUnlessCancelled(clock, ms, token);
            } catch (const CancellationError&) {
                sawCancel = true;
                failure = std::current_exception();
            }
            ended = true;
            // A cancelled operation rethrows the cancellation before any other outcome.
            if (failure) std::rethrow_exception(failure);
            if (throws) throw RuntimeError(QStringLiteral("upload failed"));
            // The seconds field is ms / 1000, so 1000 ms gives 1.0.
            co_return PipelineResult{QStringLiteral("text"), double(ms) / 1000};
        };
    }
};

class BoundedCallTest : public ::testing::Test
{
protected:
    // Runs the call, moving virtual time in 100 ms steps; returns when it ended.
    void drive(QCoro::Task<PipelineResult>& task, qint64 maxMs = 30000)
    {
        // Events run before each 100 ms step so resumed coroutines can react, for at most maxMs /
        // 100 + 1 steps, 301 with the default.
        for (qint64 t = 0; t <= maxMs && !task.isReady(); t += 100) {
            QCoreApplication::processEvents();
            clock.advance(100);
        }
        // One last pass lets a continuation resumed by the final step finish.
        QCoreApplication::processEvents();
    }
    VirtualClock clock;
};
} // namespace

TEST_F(BoundedCallTest, FastOperationWinsAndTheTimerLeavesNoError)
{
    FakeOperation op{clock, 1000};
    // A 6 s limit against a 1 s operation, so the operation wins.
    auto task = withTimeout(6.0, QStringLiteral("stylizeTranscript"), op.make(), clock);
    drive(task);
    ASSERT_TRUE(task.isReady());
    const PipelineResult r = test::runTask(std::move(task));
    EXPECT_EQ(r.text, "text");
    EXPECT_FALSE(op.sawCancel);
    // A timer left running would fire later against a call that has already ended.
    EXPECT_EQ(clock.activeTimerCount(), 0) << "the timer is stopped once the operation won";
}

TEST_F(BoundedCallTest, SlowOperationIsCancelledAndTimesOutWithItsName)
{
    FakeOperation op{clock, 20000};
    const qint64 start = clock.elapsedMs();
    auto task = withTimeout(15.0, QStringLiteral("transcribeAudio"), op.make(), clock);
    drive(task);
    ASSERT_TRUE(task.isReady());
    // 15 s plus one 100 ms drive step and another 100 ms of slack gives the 15200 bound.
    EXPECT_LE(clock.elapsedMs() - start, 15200);
    EXPECT_TRUE(op.sawCancel);
    // sawCancel alone would not prove the call waited; ended shows the loser ran to its end first.
    EXPECT_TRUE(op.ended) << "the call returns only after the loser ended";
    try {
        test::runTask(std::move(task));
        FAIL() << "expected a time-out";
    } catch (const TimeoutError& e) {
        EXPECT_EQ(e.operation(), "transcribeAudio");
    }
}

TEST_F(BoundedCallTest, OperationErrorPassesUnchanged)
{
    // Finishes at 2 s, well inside the limit, then throws its own error.
    FakeOperation op{clock, 2000, true};
    auto task = withTimeout(15.0, QStringLiteral("transcribeAudio"), op.make(), clock);
    drive(task);
    EXPECT_THROW(test::runTask(std::move(task)), RuntimeError);
}

TEST_F(BoundedCallTest, ZeroLimitTimesOutAtOnceUnlessAlreadyDone)
{
    FakeOperation slow{clock, 10};
    // A zero limit loses even against a 10 ms operation.
    auto late = withTimeout(0.0, QStringLiteral("op"), slow.make(), clock);
    drive(late);
    EXPECT_THROW(test::runTask(std::move(late)), TimeoutError);

    // This operation completes without suspending, so it finishes before the zero timer can fire.
    BoundedOperation immediate = [](CancelToken) -> QCoro::Task<PipelineResult> {
        co_return PipelineResult{QStringLiteral("done"), 0};
    };
    auto early = withTimeout(0.0, QStringLiteral("op"), immediate, clock);
    drive(early);
    EXPECT_EQ(test::runTask(std::move(early)).text, "done");
}

TEST_F(BoundedCallTest, CancelledCallerCancelsTheOperation)
{
    FakeOperation op{clock, 20000};
    const CancelToken caller = CancelToken::create();
    auto task = withTimeout(15.0, QStringLiteral("transcribeAudio"), op.make(), clock, caller);
    // The caller cancels at 1 s, long before the 15 s limit.
    clock.advance(1000);
    caller.cancel();
    drive(task, 1000);
    ASSERT_TRUE(task.isReady());
    EXPECT_TRUE(op.sawCancel);
    // A caller's cancel ends in a CancellationError, not a TimeoutError.
    EXPECT_THROW(test::runTask(std::move(task)), CancellationError);
}
