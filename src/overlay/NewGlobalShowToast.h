#pragma once

#include "overlay/NewBarToastType.h"
#include "overlay/ToastButtonView.h"

#include <QString>

namespace tarrow {

class NewToastPanel;

// The one way any part of the application shows a bar toast.
class NewGlobalShowToast
{
public:
    NewGlobalShowToast() = delete;

    // Callable from any thread; returns at once and builds the toast on the main thread a turn later.
    static void showToast(const QString& title, const QString& description, NewBarToastType type,
                          double duration, ToastButtonView buttonView = {});
    static void showInfoToast(const QString& title, const QString& description, double duration);

    // Main thread only: builds, shows and (a turn later) places one toast. Every call makes a new,
    // independent toast; the panel releases itself after its exit.
    static NewToastPanel* presentToast(const QString& title, const QString& description, NewBarToastType type,
                                       double duration, ToastButtonView buttonView = {});
};

} // namespace tarrow
