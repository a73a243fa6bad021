/*
 * Tests retryWithBackoff on a virtual clock, with an operation that fails a chosen number of
 * times. The cases cover doubling waits, the final failure line, attempt counts below one, a
 * fractional base, and cancellation during a wait. RetryRun starts the coroutine, whose first
 * attempt runs before run returns. Each test then advances the clock in milliseconds and watches
 * calls, result and log lines.
 */
#include "account/RetryWithBackoff.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Errors.h"
#include "platform/foundation/Logger.h"

#include <QCoroTask>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

// Starts the retry, then drives virtual time until it finishes; records the waits it asked for.
struct RetryRun
{
    VirtualClock clock;
    LogCapture log;
    int calls = 0;
    std::optional<int> result;
    std::optional<QString> error;
    bool done = false;

    // Passing 100 failures makes every attempt fail in these tests.
    QCoro::Task<> run(int attempts, double base, int failuresBeforeSuccess, CancelToken cancel = {})
    {
        try {
            std::function<QCoro::Task<int>()> operation = [this,
                                                           failuresBeforeSuccess]() -> QCoro::Task<int> {
                ++calls;
                // Calls are counted across attempts, so the message names the attempt, for example
                // "failure 4".
                if (calls <= failuresBeforeSuccess)
                    throw RuntimeError(QStringLiteral("failure %1").arg(calls));
                co_return 42;
            };
            result = co_await retryWithBackoff<int>(attempts, base, operation, clock, cancel);
        } catch (const Error& e) {
            error = e.localizedDescription();
        }
        done = true;
    }
};

} // namespace

TEST(RetryWithBackoff, SucceedsAfterTwoFailuresWithDoublingWaits)
{
    RetryRun r;
    auto task = r.run(3, 2.0, 2);
    // The task starts eagerly, so the first attempt has run before the handle is returned.
    EXPECT_EQ(r.calls, 1);
    // Waits are base × 2^(n−1). With base 2 the first wait is 2000 ms, so 1999 ms must not trigger
    // a retry.
    r.clock.advance(1999);
    EXPECT_EQ(r.calls, 1) << "must not retry before the 2 s wait has passed";
    r.clock.advance(1);
    EXPECT_EQ(r.calls, 2);
    // The second wait is 4000 ms: 3999 ms is one short, and the next 1 ms releases the third,
    // successful call.
    r.clock.advance(3999);
    EXPECT_EQ(r.calls, 2);
    r.clock.advance(1);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.result, 42);
    EXPECT_EQ(r.log.lines(), (QStringList{QStringLiteral("Attempt 1 failed, retrying in 2.0 seconds..."),
                                          QStringLiteral("Attempt 2 failed, retrying in 4.0 seconds...")}));
}

TEST(RetryWithBackoff, ExhaustedAttemptsRethrowTheLastFailure)
{
    RetryRun r;
    auto task = r.run(4, 2.0, 100);
    // Four attempts need waits of 2 + 4 + 8 = 14 s before the last call.
    r.clock.advance(14'000);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.calls, 4);
    EXPECT_EQ(r.error, QStringLiteral("failure 4"));
    EXPECT_EQ(r.log.lines().last(), QStringLiteral("Final attempt (4) failed: failure 4"));
    EXPECT_TRUE(r.log.contains(QStringLiteral("retrying in 8.0 seconds")));
}

TEST(RetryWithBackoff, NonPositiveAttemptCountsRunOnceWithoutWaiting)
{
    // Attempt counts of 1, 0 and −3 all make one call and finish with no wait, so no clock advance
    // is needed.
    for (int attempts : {1, 0, -3}) {
        RetryRun r;
        auto task = r.run(attempts, 2.0, 100);
        EXPECT_TRUE(r.done) << attempts;
        EXPECT_EQ(r.calls, 1);
        EXPECT_EQ(r.log.lines(), QStringList{QStringLiteral("Final attempt (1) failed: failure 1")});
    }
}

TEST(RetryWithBackoff, FractionalBasePrintsShortestText)
{
    RetryRun r;
    auto task = r.run(4, 0.5, 100);
    // With base 0.5 the waits are 0.5 + 1 + 2 = 3.5 s.
    r.clock.advance(3500);
    ASSERT_TRUE(r.done);
    EXPECT_TRUE(r.log.contains(QStringLiteral("retrying in 0.5 seconds")));
    EXPECT_TRUE(r.log.contains(QStringLiteral("retrying in 1.0 seconds")));
    EXPECT_TRUE(r.log.contains(QStringLiteral("retrying in 2.0 seconds")));
}

TEST(RetryWithBackoff, CancelledWaitEndsWithCancellationAndNoFinalLine)
{
    RetryRun r;
    auto token = CancelToken::create();
    auto task = r.run(3, 2.0, 100, token);
    // Cancelling during the first wait finishes the run without any clock advance.
    token.cancel();
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.error, CancellationError().localizedDescription());
    EXPECT_FALSE(r.log.contains(QStringLiteral("Final attempt")));
}
