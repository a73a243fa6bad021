/*
 * Keeps the application's one overlay QML object and bar toast presenter in a function-local
 * static record. createApplicationToasts builds them, and it must run before any accessor or
 * toast, since each accessor asserts they exist. The two barToastType overloads map account toast
 * kinds and type names onto bar toast types. Warnings pass through showWarningToast, which queues
 * them until releaseHeldWarnings sets a flag and replays the queue in arrival order; after that,
 * warnings show at once as lasting toasts.
 */
#include "app/shell/ToastBridge.h"

#include "overlay/NewGlobalShowToast.h"
#include "overlay/OverlayQml.h"

#include <QList>
#include <QQmlEngine>
#include <memory>
#include <utility>

namespace tarrow {

namespace {
// The state that every function in this file shares, reached only through applicationToastParts().
struct ApplicationToasts
{
    OverlayQml* qml = nullptr; // a child of the engine: it goes with it
    std::unique_ptr<NewGlobalShowToast> toasts;
    bool warningsReleased = false;
    QList<ToastRequest> heldWarnings;
};

ApplicationToasts& applicationToastParts()
{
    static ApplicationToasts parts;
    return parts;
}
} // namespace

void createApplicationToasts(QQmlEngine& engine, CompositingWatch& compositing, Clock& clock,
                             ScreenService& screens)
{
    ApplicationToasts& parts = applicationToastParts();
    // A second call trips this assertion in debug builds; in release builds it would replace both
    // parts.
    Q_ASSERT(!parts.qml);
    parts.qml = new OverlayQml(engine, compositing, &engine);
    parts.toasts = std::make_unique<NewGlobalShowToast>(*parts.qml, clock, screens);
}

OverlayQml& applicationOverlayQml()
{
    Q_ASSERT(applicationToastParts().qml);
    return *applicationToastParts().qml;
}

NewGlobalShowToast& applicationToasts()
{
    Q_ASSERT(applicationToastParts().toasts);
    return *applicationToastParts().toasts;
}

NewBarToastType barToastType(ToastKind kind)
{
    switch (kind) {
    case ToastKind::success:
        return NewBarToastType::success;
    case ToastKind::error:
        return NewBarToastType::error;
    case ToastKind::achievement:
        return NewBarToastType::achievement;
    case ToastKind::warning:
        return NewBarToastType::warning;
    case ToastKind::info:
        // info leaves the switch and takes the return below, which also covers any value not
        // listed here.
        break;
    }
    return NewBarToastType::info;
}

NewBarToastType barToastType(const QString& name)
{
    if (name == QLatin1String("error")) return NewBarToastType::error;
    if (name == QLatin1String("success")) return NewBarToastType::success;
    if (name == QLatin1String("warning")) return NewBarToastType::warning;
    // The comparisons are case-sensitive and "achievement" is not matched, so "Error" and
    // "achievement" both give info.
    return NewBarToastType::info;
}

ToastFunction overlayToast()
{
    return [](const ToastRequest& toast) {
        applicationToasts().showToast(toast.title, toast.description, barToastType(toast.kind),
                                      toast.seconds);
    };
}

void showWarningToast(const ToastRequest& toast)
{
    ApplicationToasts& parts = applicationToastParts();
    if (!parts.warningsReleased) {
        parts.heldWarnings.append(toast);
        return;
    }
    applicationToasts().showLastingToast(toast.title, toast.description, barToastType(toast.kind),
                                         toast.seconds);
}

void releaseHeldWarnings()
{
    ApplicationToasts& parts = applicationToastParts();
    if (parts.warningsReleased) return;
    // The flag is set before the replay so that each showWarningToast call below shows its toast
    // instead of queuing it again.
    parts.warningsReleased = true;
    // std::exchange empties the held list first, and the loop walks the moved-out copy.
    for (const ToastRequest& toast : std::exchange(parts.heldWarnings, {}))
        showWarningToast(toast);
}

} // namespace tarrow
