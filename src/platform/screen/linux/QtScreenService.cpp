/*
 * Reports Qt's screens with the primary first, and turns Qt's per-screen signals into coalesced
 * screensChanged notifications. The constructor watches every existing screen and each one added
 * later.
 */
#include "platform/screen/linux/QtScreenService.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace tarrow {

QtScreenService::QtScreenService(QObject* parent) : ScreenService(parent)
{
    // Without a QGuiApplication no signals are followed at all.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watch(s);
        announce();
    });
    // A removed QScreen's own connections end with the object, so nothing needs disconnecting
    // here.
    connect(app, &QGuiApplication::screenRemoved, this, &QtScreenService::announce);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &QtScreenService::announce);
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
}

void QtScreenService::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &QtScreenService::announce);
    connect(screen, &QScreen::availableGeometryChanged, this, &QtScreenService::announce);
}

void QtScreenService::announce()
{
    // Coalesces bursts: a monitor plugged in that fires screenAdded, geometryChanged and
    // availableGeometryChanged in one event-loop pass posts a single queued call, which emits
    // once.
    if (m_announcePending) return;
    m_announcePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the emit, so a change raised by a listener schedules a new
            // announcement instead of being dropped.
            m_announcePending = false;
            Q_EMIT screensChanged();
        },
        Qt::QueuedConnection);
}

ScreenInfo QtScreenService::describe(const QScreen* screen)
{
    ScreenInfo info;
    info.name = screen->name();
    info.geometry = screen->geometry();
    info.availableGeometry = screen->availableGeometry();
    // The camera-housing fields keep their defaults: no housing.
    info.devicePixelRatio = screen->devicePixelRatio();
    return info;
}

QList<ScreenInfo> QtScreenService::screens() const
{
    QList<ScreenInfo> list;
    // The primary screen goes first to keep ScreenService's rule that the first entry is the main
    // screen; the pointer comparison below keeps it from appearing twice. With no primary, Qt's
    // order stands.
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) list.append(describe(primary));
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary) list.append(describe(s));
    return list;
}

QPointF QtScreenService::pointerPosition() const
{
    return QCursor::pos();
}

} // namespace tarrow
