/*
 * Provides the default toast that only logs, and queueToast, which hands a non-empty toast
 * function and its request to runOnMain with the given context.
 */
#include "account/ToastFunction.h"

#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"

namespace tarrow {

ToastFunction loggingToast()
{
    return [](const ToastRequest& toast) {
        tlog(QStringLiteral("[Toast] %1: %2").arg(toast.title, toast.description));
    };
}

void queueToast(ToastFunction toast, ToastRequest request, QObject* context)
{
    if (!toast) return;
    runOnMain([toast = std::move(toast), request = std::move(request)] { toast(request); }, context);
}

} // namespace tarrow
