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

} // namespace tarrow
