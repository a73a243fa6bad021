#include "account/ToastFunction.h"

#include "platform/foundation/Logger.h"

namespace tarrow {

ToastFunction loggingToast()
{
    return [](const ToastRequest& toast) {
        tlog(QStringLiteral("[Toast] %1: %2").arg(toast.title, toast.description));
    };
}

} // namespace tarrow
