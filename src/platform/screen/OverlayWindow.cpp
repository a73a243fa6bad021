#include "platform/screen/OverlayWindow.h"

#include "platform/screen/ScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSurfaceFormat>

namespace tarrow {

OverlayWindow::OverlayWindow(QWindow* parent) : QQuickWindow(parent)
{
    // Bypassing the window manager keeps the overlay where it is put, also over a top panel whose
    // strut the manager would otherwise push it out of, and keeps it from ever being focused.
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
             Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint);
    QSurfaceFormat fmt = format();
    fmt.setAlphaBufferSize(8);
    setFormat(fmt);
    setColor(Qt::transparent);
    applyMask();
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
    // An empty QRegion means "no mask", i.e. the whole window, which an X server without a compositor
    // paints as an opaque black box: a shape that lies outside the window leaves nothing to draw.
    // The offscreen platform has no window shapes and complains about every mask it is given.
    if (!handle() || QGuiApplication::platformName() != QLatin1String("offscreen"))
        setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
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
