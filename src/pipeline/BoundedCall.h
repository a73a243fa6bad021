#pragma once

#include "account/Cancellation.h"
#include "pipeline/PipelineResult.h"
#include "platform/foundation/Clock.h"

#include <QCoroTask>
#include <functional>

namespace tarrow {

// The raced operation. It gets a token that is cancelled when it lost (or the caller gave up) and
// must then stop its work (abort its request) and end, with any error.
using BoundedOperation = std::function<QCoro::Task<PipelineResult>(CancelToken)>;

// Runs operation against a timer of `seconds` on clock. The first to finish decides: the
// operation's result or error, or TimeoutError(operationName) when the timer wins, in which case
// the operation is cancelled. Like a task group, the call returns only once the operation has
// ended. Cancelling `caller` cancels the operation and the timer; the call then ends with whatever
// the operation ends with.
QCoro::Task<PipelineResult> withTimeout(double seconds, QString operationName, BoundedOperation operation,
                                        Clock& clock, CancelToken caller = {});

} // namespace tarrow
