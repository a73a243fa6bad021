#include "platform/screen/OverlayWindow.h"

#include "platform/screen/CompositingWatch.h"
#include "platform/screen/OverlayShape.h"
#include "platform/screen/ScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSurfaceFormat>
#include <algorithm>

namespace tarrow {

OverlayWindow::OverlayWindow(CompositingWatch& watch, QWindow* parent)
    : QQuickWindow(parent), m_compositing(watch)
{
    // Bypassing the window manager keeps the overlay where it is put, also over a top panel whose
    // strut the manager would otherwise push it out of, and keeps it from ever being focused.
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
             Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint);
    QSurfaceFormat fmt = format();
    fmt.setAlphaBufferSize(8);
    setFormat(fmt);
    setColor(Qt::transparent);
    connect(&m_compositing, &CompositingWatch::activeChanged, this, [this] {
        applyMask();
        Q_EMIT compositingChanged();
    });
    // Items among the shapes move and change without telling: measure them before each frame.
    connect(this, &QQuickWindow::afterAnimating, this, [this] {
        if (m_shapesHaveItems && !compositing()) applyMask();
    });
    applyMask();
}

bool OverlayWindow::compositing() const
{
    return m_compositing.isActive();
}

void OverlayWindow::setShapes(const QVariantList& shapes)
{
    if (shapes == m_shapes) return;
    m_shapes = shapes;
    m_shapesHaveItems = std::any_of(m_shapes.cbegin(), m_shapes.cend(),
                                    [](const QVariant& v) { return v.value<QObject*>() != nullptr; });
    applyMask();
    Q_EMIT shapesChanged();
}

QRegion OverlayWindow::shapeRegion() const
{
    QList<QPainterPath> paths;
    for (const QVariant& v : std::as_const(m_shapes))
        paths.append(OverlayShape::pathOf(v));
    return OverlayShape::region(paths);
}

void OverlayWindow::setMaskRects(const QVariantList& rects)
{
    if (rects == m_maskRects) return;
    m_maskRects = rects;
    applyMask();
    Q_EMIT maskRectsChanged();
}

void OverlayWindow::setAcceptsInput(bool accepts)
{
    if (accepts == m_acceptsInput) return;
    m_acceptsInput = accepts;
    applyMask();
    Q_EMIT acceptsInputChanged();
}

void OverlayWindow::applyMask()
{
    QRegion region;
    for (const QVariant& v : std::as_const(m_maskRects)) {
        const QRect r = v.toRectF().toAlignedRect();
        if (!r.isEmpty()) region += r;
    }
    m_inputRegion = m_acceptsInput ? region : QRegion();
    const bool transparent = m_inputRegion.isEmpty();
    if (flags().testFlag(Qt::WindowTransparentForInput) != transparent)
        setFlag(Qt::WindowTransparentForInput, transparent);
    // The bounding shape also bounds input, so input still ends at the visible pixels.
    const QRegion visible = !m_shapes.isEmpty() && !compositing() ? shapeRegion() : region;
    if (m_maskApplied && visible == m_visibleRegion) return;
    m_visibleRegion = visible;
    m_maskApplied = true;
    // An empty QRegion means "no mask", i.e. the whole window, which an X server without a compositor
    // paints as an opaque black box: a shape that lies outside the window leaves nothing to draw.
    // The offscreen platform has no window shapes and complains about every mask it is given.
    if (!handle() || QGuiApplication::platformName() != QLatin1String("offscreen"))
        setMask(visible.isEmpty() ? QRegion(-1, -1, 1, 1) : visible);
    // The new shape reaches the X server with the next frame: make sure there is one.
    if (isVisible()) update();
}

void OverlayWindow::resizeEvent(QResizeEvent* event)
{
    QQuickWindow::resizeEvent(event);
    // Qt gives X the input shape once, at the size the window has when it starts taking input, and
    // X keeps it: renew it for the new size, or a grown window lets clicks on its new part through.
    if (handle() && !flags().testFlag(Qt::WindowTransparentForInput) &&
        QGuiApplication::platformName() == QLatin1String("xcb")) {
        setFlag(Qt::WindowTransparentForInput, true);
        setFlag(Qt::WindowTransparentForInput, false);
    }
}

void OverlayWindow::placeOn(const ScreenInfo& screen, const QRect& geometry)
{
    for (QScreen* s : QGuiApplication::screens()) {
        if (s->name() == screen.name) {
            setScreen(s);
            break;
        }
    }
    setGeometry(geometry);
}

void OverlayWindow::showWithoutFocus()
{
    // Mapped above its siblings already; raise() is not offered by every platform plugin.
    setVisible(true);
}

} // namespace tarrow
