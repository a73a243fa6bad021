#pragma once

#include "overlay/NewBarToastType.h"
#include "overlay/ToastButtonView.h"

#include <QList>
#include <QRect>
#include <QString>
#include <functional>

namespace tarrow {

class Clock;
class NewToastPanel;
class OverlayQml;
class ScreenService;

// The one way any part of the application shows a bar toast: the composition root makes one and
// hands it (or a function calling it) to whoever shows toasts.
class NewGlobalShowToast
{
public:
    NewGlobalShowToast(OverlayQml& qml, Clock& clock, ScreenService& screens);

    // Callable from any thread; returns at once and builds the toast on the main thread a turn later.
    void showToast(const QString& title, const QString& description, NewBarToastType type, double duration,
                   ToastButtonView buttonView = {});
    void showInfoToast(const QString& title, const QString& description, double duration);
    // As showToast, for a warning the user must read: a later toast goes below it rather than over
    // it; where there is no room below, the later one lies over it and its time stands still
    // meanwhile, so it still shows for its whole duration (NewToastPanel::setLasting).
    void showLastingToast(const QString& title, const QString& description, NewBarToastType type,
                          double duration);

    // Main thread only: builds, shows and (a turn later) places one toast. Every call makes a new,
    // independent toast, in front of those open and below the lasting ones; the panel releases
    // itself after its exit.
    NewToastPanel* presentToast(const QString& title, const QString& description, NewBarToastType type,
                                double duration, ToastButtonView buttonView = {}, bool lasting = false);

    // The places on screen a toast must not cover where it can go lower instead (the application's
    // own window's title bar and top row, the tray icon), asked at each placement.
    using KeepClear = std::function<QList<QRect>()>;
    void setKeepClear(KeepClear keepClear) { m_keepClear = std::move(keepClear); }

private:
    KeepClear m_keepClear;
    OverlayQml& m_qml;
    Clock& m_clock;
    ScreenService& m_screens;
};

} // namespace tarrow
