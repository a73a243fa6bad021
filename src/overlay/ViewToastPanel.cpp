/*
 * A toast window that wraps any QML component in ViewToastWrapper.qml. The wrapper is given the
 * panel, the content and the dismissable flag, and the window is sized to the wrapper's implicit
 * size. Construction shows the window right away with a fade-in and starts the timer when a
 * duration is set. close runs only once. dismissFromButton raises isDismissing for the view's
 * slide-out and closes the toast 400 ms later.
 */
#include "overlay/ViewToastPanel.h"

#include "overlay/OverlayQml.h"
#include "overlay/ToastExit.h"
#include "platform/foundation/Clock.h"

#include <QQmlComponent>

namespace tarrow {

ViewToastPanel::ViewToastPanel(QQmlComponent* content, bool dismissable, double duration, OverlayQml& qml,
                               Clock& clock)
    : OverlayWindow(qml.compositing()), m_qml(qml), m_clock(clock), m_dismissable(dismissable),
      m_duration(duration)
{
    setObjectName(QStringLiteral("ViewToastPanel"));
    setupContent(content);
    showToast();
}

ViewToastPanel::~ViewToastPanel()
{
    // Deletes the wrapper while the object is still a ViewToastPanel, before the base window is
    // torn down. Because m_wrapper is a QPointer, this does nothing if the wrapper is already
    // gone.
    delete m_wrapper;
}

void ViewToastPanel::setupContent(QQmlComponent* content)
{
    m_wrapper = m_qml.createContent(*this, QUrl(QStringLiteral("qrc:/Tarrow/Overlay/ViewToastWrapper.qml")),
                                    {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(this)},
                                     {QStringLiteral("content"), QVariant::fromValue<QObject*>(content)},
                                     {QStringLiteral("dismissable"), m_dismissable}});
    if (!m_wrapper) return;
    // The implicit size is rounded to whole pixels; for example 367.6 × 91.5 becomes 368 × 92.
    const QSize size = QSizeF(m_wrapper->implicitWidth(), m_wrapper->implicitHeight()).toSize();
    resize(size);
    m_wrapper->setSize(size);
}

void ViewToastPanel::showToast()
{
    // Starts transparent so the fade goes from 0 to 1; without compositing, fadeItem sets 1 at
    // once.
    if (m_wrapper) m_wrapper->setOpacity(0.0);
    showWithoutFocus();
    fadeItem(m_wrapper, 1.0, 300);
    if (m_duration > 0) {
        // The duration in seconds becomes milliseconds, so 2.5 gives 2500. The timer is tied to
        // the panel, so it cannot fire once the panel is gone.
        m_timer = m_clock.singleShot(qint64(m_duration * 1000.0), this, [this] { close(); });
    }
}

void ViewToastPanel::close()
{
    if (m_closing) return;
    m_closing = true;
    if (m_timer) m_timer->stop();
    m_timer = nullptr;
    fadeItem(m_wrapper, 0.0, 300);
    // After the 300 ms fade, onHide runs and the panel is hidden and deleted. The single-shot is
    // tied to the panel.
    m_clock.singleShot(300, this, [this] {
        if (onHide) onHide();
        setMaskRects({});
        hide();
        deleteLater();
    });
}

void ViewToastPanel::dismissFromButton()
{
    // Further presses do nothing once the slide-out has begun.
    if (m_isDismissing) return;
    m_isDismissing = true;
    Q_EMIT isDismissingChanged();
    m_clock.singleShot(400, this, [this] { close(); });
}

} // namespace tarrow
