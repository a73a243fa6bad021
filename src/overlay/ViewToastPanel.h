#pragma once

#include "platform/foundation/Clock.h"
#include "platform/screen/OverlayWindow.h"

#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlComponent;

namespace tarrow {

class OverlayQml;

// A toast panel that shows any view, with an optional close button and an optional automatic close
// after `duration` seconds (0: stays until closed). It keeps the position it was created with.
class ViewToastPanel : public OverlayWindow
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its presenter")
    Q_PROPERTY(bool isDismissing READ isDismissing NOTIFY isDismissingChanged)
public:
    ViewToastPanel(QQmlComponent* content, bool dismissable, double duration, OverlayQml& qml, Clock& clock);
    ~ViewToastPanel() override;

    std::function<void()> onHide;

    bool dismissable() const { return m_dismissable; }
    double duration() const { return m_duration; }
    bool isDismissing() const { return m_isDismissing; }
    bool hasTimer() const { return m_timer != nullptr; }
    QQuickItem* content() const { return m_wrapper; }

    void setupContent(QQmlComponent* content);
    void showToast();
    // Stops the timer, fades the panel for 0.3 s, then runs onHide and orders the panel out.
    void close();
    // The close button: the content slides out, 0.4 s later the panel closes.
    Q_INVOKABLE void dismissFromButton();

Q_SIGNALS:
    void isDismissingChanged();

private:
    OverlayQml& m_qml;
    Clock& m_clock;
    bool m_dismissable;
    double m_duration;
    bool m_isDismissing = false;
    bool m_closing = false;
    QPointer<ClockTimer> m_timer;
    QPointer<QQuickItem> m_wrapper;
};

} // namespace tarrow
