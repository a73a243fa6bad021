#pragma once

#include "account/ToastFunction.h"
#include "overlay/NewBarToastType.h"

#include <QString>

class QQmlEngine;

namespace tarrow {

class Clock;
class CompositingWatch;
class NewGlobalShowToast;
class OverlayQml;
class ScreenService;

// The application's overlay views and bar toasts, on its one QML engine, with the clock and screens
// it is handed. The composition root makes them once, before the first toast; the wiring reads them.
void createApplicationToasts(QQmlEngine& engine, CompositingWatch& compositing, Clock& clock,
                             ScreenService& screens);
OverlayQml& applicationOverlayQml();
NewGlobalShowToast& applicationToasts();

// The bar toast type for a toast of the account services.
NewBarToastType barToastType(ToastKind kind);
// The bar toast type for a type name ("error", "success", "warning"); any other name is info.
NewBarToastType barToastType(const QString& name);

// A toast function that shows each toast as a bar toast of the overlay.
ToastFunction overlayToast();

// A warning the user must read (the offline data's trouble found at start): held until the window
// is up (releaseHeldWarnings), then shown as a lasting bar toast, which a later toast does not
// cut short. Main thread only.
void showWarningToast(const ToastRequest& toast);
// The window is up: the held warnings show (the later in front, the earlier waiting for it), and
// later ones at once.
void releaseHeldWarnings();

} // namespace tarrow
