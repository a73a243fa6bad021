#pragma once

#include <QString>
#include <functional>

class QObject;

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

// Shows the toast on a later turn of the main loop, also when called there, so a view model never
// re-enters its own code from the toast; from any thread. With a context, the toast is dropped once
// the context is gone. An empty toast function shows nothing.
void queueToast(ToastFunction toast, ToastRequest request, QObject* context = nullptr);

} // namespace tarrow
