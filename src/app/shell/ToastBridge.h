#pragma once

#include "account/ToastFunction.h"
#include "overlay/NewBarToastType.h"

#include <QString>

namespace tarrow {

// The bar toast type for a toast of the account services.
NewBarToastType barToastType(ToastKind kind);
// The bar toast type for a type name ("error", "success", "warning"); any other name is info.
NewBarToastType barToastType(const QString& name);

// A toast function that shows each toast as a bar toast of the overlay.
ToastFunction overlayToast();

} // namespace tarrow
