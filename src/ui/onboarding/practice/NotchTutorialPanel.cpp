/*
 * A full-screen overlay window hosting the tutorial's QML view, which receives the panel itself as
 * its panel property. The task title and the application list are recomputed from the stored
 * use-case answer on each read. A single clock timer ends the panel after the given duration.
 * close, called from the timer, the view or openApp, sets closing once, fades the view, and 300 ms
 * later clears the mask, hides and schedules deletion.
 */
#include "NotchTutorialPanel.h"

#include "NotchTutorialAppInfo.h"
#include "overlay/OverlayQml.h"
#include "overlay/ToastExit.h"
#include "platform/foundation/Clock.h"

#include <QQuickItem>

namespace tarrow {

namespace {
constexpr qint64 fadeMs = 300;
}

NotchTutorialPanel::NotchTutorialPanel(QList<TutorialStep> steps, double duration, Content content,
                                       OverlayQml& qml, Clock& clock, ApplicationLauncher& launcher)
    : OverlayWindow(qml.compositing()), m_steps(std::move(steps)), m_duration(duration),
      m_content(std::move(content)), m_qml(qml), m_clock(clock), m_launcher(launcher)
{
    setObjectName(QStringLiteral("NotchTutorialPanel"));
    setTitle(QStringLiteral("Tutorial"));
}

// The view binds to the panel: it goes first.
NotchTutorialPanel::~NotchTutorialPanel()
{
    delete m_view;
}

QString NotchTutorialPanel::taskTitle() const
{
    return firstTask(m_content.selectedUseCase).title;
}

QVariantList NotchTutorialPanel::taskApps() const
{
    QVariantList apps;
    for (const NotchTutorialAppInfo& app : firstTask(m_content.selectedUseCase).apps)
        apps << QVariantMap{{QStringLiteral("name"), app.name}, {QStringLiteral("iconName"), app.iconName}};
    return apps;
}

bool NotchTutorialPanel::timerActive() const
{
    return m_timer && m_timer->isActive();
}

bool NotchTutorialPanel::setupContent()
{
    m_view = m_qml.createContent(
        *this, QUrl(QStringLiteral("qrc:/Tarrow/OnboardingPractice/NotchTutorialAnimationView.qml")),
        {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(this)}});
    if (!m_view) return false;
    m_view->setSize(size());
    // Both connections use the view as context, so they end when the view is deleted.
    connect(this, &QWindow::widthChanged, m_view, [this] { m_view->setWidth(width()); });
    connect(this, &QWindow::heightChanged, m_view, [this] { m_view->setHeight(height()); });
    return true;
}

void NotchTutorialPanel::startTimer()
{
    delete m_timer;
    // The duration is in seconds; for example, 30.0 gives a 30000 ms timer.
    m_timer = m_clock.singleShot(qint64(m_duration * 1000), this, [this] {
        // The pointer is nulled before close runs, so close's delete has nothing left to delete
        // for a timer that already fired.
        m_timer = nullptr;
        close();
    });
}

void NotchTutorialPanel::close()
{
    delete m_timer;
    if (m_closing) return;
    m_closing = true;
    Q_EMIT closingChanged();
    // Without a compositing manager the fade would blend with black: the popover just goes at the end.
    fadeItem(m_view, 0.0, int(fadeMs));
    m_clock.singleShot(fadeMs, this, [this] {
        setMaskRects({});
        hide();
        deleteLater();
    });
}

void NotchTutorialPanel::openApp(int index)
{
    // A click during the fade does nothing, so no application opens twice.
    if (m_closing) return;
    const FirstTask task = firstTask(m_content.selectedUseCase);
    // An index out of range opens nothing but still closes the panel.
    if (index >= 0 && index < task.apps.size()) task.apps.at(index).open(m_launcher);
    close();
}

} // namespace tarrow
