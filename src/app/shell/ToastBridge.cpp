#include "app/shell/ToastBridge.h"

#include "overlay/NewGlobalShowToast.h"

namespace tarrow {

NewBarToastType barToastType(ToastKind kind)
{
    switch (kind) {
    case ToastKind::success: return NewBarToastType::success;
    case ToastKind::error: return NewBarToastType::error;
    case ToastKind::achievement: return NewBarToastType::achievement;
    case ToastKind::warning: return NewBarToastType::warning;
    case ToastKind::info: break;
    }
    return NewBarToastType::info;
}

NewBarToastType barToastType(const QString& name)
{
    if (name == QLatin1String("error")) return NewBarToastType::error;
    if (name == QLatin1String("success")) return NewBarToastType::success;
    if (name == QLatin1String("warning")) return NewBarToastType::warning;
    return NewBarToastType::info;
}

ToastFunction overlayToast()
{
    return [](const ToastRequest& toast) {
        NewGlobalShowToast::showToast(toast.title, toast.description, barToastType(toast.kind), toast.seconds);
    };
}

} // namespace tarrow
