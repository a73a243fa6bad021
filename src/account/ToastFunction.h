#pragma once

#include <QString>
#include <functional>

namespace tarrow {

// The kinds of bar toast the account services show.
enum class ToastKind { success, error, info, achievement, warning };

struct ToastRequest
{
    QString title;
    QString description;
    ToastKind kind = ToastKind::info;
    double seconds = 3.0;
};

// Shows a bar toast; called on the main thread. The app shell wires it to the overlay's toasts.
using ToastFunction = std::function<void(const ToastRequest&)>;

// Until the shell wires the overlay, a toast is a log line.
ToastFunction loggingToast();

} // namespace tarrow
