#pragma once

#include "platform/foundation/Clock.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace tarrow {

// What the older toast models share: their own colours, a lifetime, a timer, the hide callback and
// the dismissing flag the view animates on.
class TimedToastModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDismissing READ isDismissing WRITE setDismissing NOTIFY isDismissingChanged)
public:
    using QObject::QObject;

    QColor backgroundColor;
    QColor textColor;
    QColor borderColor;
    std::optional<QColor> shadowColor;
    double duration = 0.0; // seconds
    bool dismissable = true;
    std::function<void()> onHide;
    QPointer<ClockTimer> timer;

    bool isDismissing() const { return m_isDismissing; }
    void setDismissing(bool dismissing)
    {
        if (m_isDismissing == dismissing) return;
        m_isDismissing = dismissing;
        Q_EMIT isDismissingChanged();
    }

    void stopTimer()
    {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
        timer = nullptr;
    }

    // Stops the timer and runs onHide.
    void dismiss()
    {
        stopTimer();
        if (onHide) onHide();
    }

Q_SIGNALS:
    void isDismissingChanged();

private:
    bool m_isDismissing = false;
};

} // namespace tarrow
