#pragma once

#include "platform/foundation/Clock.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace tarrow {

// What every toast model has: a timer, the hide callback and the dismissing flag the view animates on.
class TimedToastModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDismissing READ isDismissing WRITE setDismissing NOTIFY isDismissingChanged)
public:
    using QObject::QObject;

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
