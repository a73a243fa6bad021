#pragma once

#include "account/ToastFunction.h"

#include <exception>

namespace tarrow {

// Shows a dictation's failure by the one rule: a PipelineError as an error toast of its title and
// description for 5 s when its showToast is set (else nothing), any other error as "Transcription
// Error" with its description. The toast is queued to the main thread.
void presentFailure(std::exception_ptr error, ToastFunction toast);

} // namespace tarrow
