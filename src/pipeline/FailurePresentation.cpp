/*
 * Turns failures into user-facing toasts and into stable analytics labels. presentFailure rethrows
 * the captured exception to sort it by type into an error toast request. That request is handed to
 * the main thread. failureKind maps an exception to a short label by trying dynamic_casts in a
 * fixed order, attaching the distinguishing field of the matched type.
 */
#include "pipeline/FailurePresentation.h"

#include "account/Cancellation.h"
#include "models/JsonReader.h"
#include "pipeline/PipelineError.h"
#include "platform/backend/BackendError.h"
#include "platform/foundation/Errors.h"
#include "platform/foundation/MainThread.h"

#include <new>

namespace tarrow {

void presentFailure(std::exception_ptr error, ToastFunction toast)
{
    // A null exception or an unset toast function shows nothing.
    if (!error || !toast) return;
    ToastRequest request;
    request.kind = ToastKind::error;
    request.seconds = 5.0;
    // Rethrowing lets the catch clauses pick the type, and the first matching clause wins.
    // PipelineError is therefore tried before the general std::exception clause.
    try {
        std::rethrow_exception(error);
    } catch (const PipelineError& e) {
        // A PipelineError that asks for no toast is silent; the request is dropped.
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
    // The toast function is moved into the lambda and the request copied, so nothing refers back
    // to this call once it returns.
    runOnMain([toast = std::move(toast), request] { toast(request); });
}

namespace {

// Turns the network error kind into the label text; a value outside the listed cases reads
// "unknown".
QString networkKindName(NetworkError::Kind kind)
{
    switch (kind) {
    case NetworkError::Kind::authError:
        return QStringLiteral("authError");
    case NetworkError::Kind::serverError:
        return QStringLiteral("serverError");
    case NetworkError::Kind::badURL:
        return QStringLiteral("badURL");
    case NetworkError::Kind::networkFailed:
        return QStringLiteral("networkFailed");
    case NetworkError::Kind::decodingFailed:
        return QStringLiteral("decodingFailed");
    case NetworkError::Kind::invalidURL:
        return QStringLiteral("invalidURL");
    }
    return QStringLiteral("unknown");
}

} // namespace

// The first cast that matches decides the label, so a type reachable by several casts is reported
// under the earliest one. Example: a BackendError with status 404 and code "x" gives
// BackendError(status: 404, code: "x").
QString failureKind(const std::exception& e)
{
    if (auto* err = dynamic_cast<const PipelineError*>(&e))
        return QStringLiteral("PipelineError(title: \"%1\")").arg(err->title());
    if (auto* err = dynamic_cast<const TimeoutError*>(&e))
        return QStringLiteral("TimeoutError(operation: \"%1\")").arg(err->operation());
    if (auto* err = dynamic_cast<const NetworkError*>(&e))
        return QStringLiteral("NetworkError(kind: %1)").arg(networkKindName(err->kind()));
    if (auto* err = dynamic_cast<const BackendError*>(&e))
        return QStringLiteral("BackendError(status: %1, code: \"%2\")").arg(err->status()).arg(err->code());
    if (auto* err = dynamic_cast<const DomainError*>(&e))
        return QStringLiteral("DomainError(domain: \"%1\", code: %2)").arg(err->domain()).arg(err->code());
    if (dynamic_cast<const CancellationError*>(&e)) return QStringLiteral("CancellationError");
    if (dynamic_cast<const DecodeError*>(&e)) return QStringLiteral("DecodeError");
    if (dynamic_cast<const RuntimeError*>(&e)) return QStringLiteral("RuntimeError");
    if (dynamic_cast<const Error*>(&e)) return QStringLiteral("Error");
    if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("std::bad_alloc");
    // Any other standard exception is reported under the plain base name only.
    return QStringLiteral("std::exception");
}

} // namespace tarrow
