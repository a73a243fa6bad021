#pragma once

#include "account/ToastFunction.h"

#include <QString>
#include <exception>

namespace tarrow {

// Shows a dictation's failure by the one rule: a PipelineError as an error toast of its title and
// description for 5 s when its showToast is set (else nothing), any other error as "Transcription
// Error" with its description. The toast is queued to the main thread.
void presentFailure(std::exception_ptr error, ToastFunction toast);

// The kind of a failure as analytics reports it: the name of our error type and what tells two of
// that type apart (a title, an operation, a code), never a compiler's type name nor a user's text.
QString failureKind(const std::exception& e);

} // namespace tarrow
