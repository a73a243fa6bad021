#pragma once

#include "account/Cancellation.h"
#include "account/DoubleText.h"
#include "account/ErrorText.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"

#include <QCoroTask>
#include <cmath>
#include <exception>
#include <functional>
#include <type_traits>

namespace tarrow {

// Runs operation up to maxAttempts times (at least once), waiting baseDelay × 2^(k−1) seconds on
// the clock after failed attempt k, and rethrows the last failure. A cancelled token ends a wait
// with CancellationError.
template <typename T>
QCoro::Task<T> retryWithBackoff(int maxAttempts, double baseDelay, std::function<QCoro::Task<T>()> operation,
                                Clock& clock, CancelToken cancel = {})
{
    const int attempts = maxAttempts >= 2 ? maxAttempts : 1;
    for (int k = 1;; ++k) {
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation();
                co_return;
            } else {
                co_return co_await operation();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (k == attempts) {
            tlog(QStringLiteral("Final attempt (%1) failed: %2").arg(k).arg(describeException(failure)));
            std::rethrow_exception(failure);
        }
        const double delay = baseDelay * std::pow(2.0, k - 1);
        tlog(QStringLiteral("Attempt %1 failed, retrying in %2 seconds...").arg(k).arg(doubleText(delay)));
        // Whole nanoseconds, as the wait is specified; the clock counts milliseconds.
        const auto nanos = static_cast<qint64>(delay * 1e9);
        co_await sleepUnlessCancelled(clock, nanos / 1'000'000, cancel);
    }
}

} // namespace tarrow
