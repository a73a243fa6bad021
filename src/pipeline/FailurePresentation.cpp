#include "pipeline/FailurePresentation.h"

#include "pipeline/PipelineError.h"
#include "platform/foundation/MainThread.h"

namespace tarrow {

void presentFailure(std::exception_ptr error, ToastFunction toast)
{
    if (!error || !toast) return;
    ToastRequest request;
    request.kind = ToastKind::error;
    request.seconds = 5.0;
    try {
        std::rethrow_exception(error);
    } catch (const PipelineError& e) {
        if (!e.showToast()) return;
        request.title = e.title();
        request.description = e.description();
    } catch (const std::exception& e) {
        request.title = QStringLiteral("Transcription Error");
        request.description = describeError(e);
    } catch (...) {
        request.title = QStringLiteral("Transcription Error");
        request.description = QStringLiteral("The operation couldn’t be completed.");
    }
    runOnMain([toast = std::move(toast), request] { toast(request); });
}

} // namespace tarrow
