/*
 * Shrinks a window laid out for one design size so that it fits its screen's available area, and
 * moves its frame back onto that area. Setters, screen geometry signals and the window's show,
 * expose and move events all call update. update computes fittingScale from the design size, the
 * frame margins and the available geometry, emits fitChanged when the scale changes, and calls
 * keepOnScreen when the scale changed or placement was asked for. m_moving marks the frame moves
 * that this object makes itself.
 */
#include "app/shell/WindowFit.h"

#include <QEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace tarrow {

WindowFit::WindowFit(QObject* parent) : QObject(parent) {}

void WindowFit::setWindow(QWindow* window)
{
    if (m_window == window) return;
    if (m_window) {
        m_window->removeEventFilter(this);
        // Drops every connection from the old window to this object.
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (m_window) {
        // Expose and move events tell when the frame is known and where it lies.
        m_window->installEventFilter(this);
        connect(m_window, &QWindow::screenChanged, this, &WindowFit::watchScreen);
        // Watches the current screen at once, since screenChanged fires only on later changes.
        watchScreen(m_window->screen());
    }
    emit windowChanged();
    update(true);
}

void WindowFit::setDesignWidth(int width)
{
    if (m_designWidth == width) return;
    m_designWidth = width;
    emit designChanged();
    update(true);
}

void WindowFit::setDesignHeight(int height)
{
    if (m_designHeight == height) return;
    m_designHeight = height;
    emit designChanged();
    update(true);
}

int WindowFit::width() const
{
    // The small subtraction stops float noise from rounding up: 800 × 0.75 computed as 600.0000001
    // gives 600, not 601.
    return static_cast<int>(std::ceil(m_designWidth * m_scale - 1e-6));
}

int WindowFit::height() const
{
    return static_cast<int>(std::ceil(m_designHeight * m_scale - 1e-6));
}

qreal WindowFit::fittingScale(QSize design, QMargins frame, QRect available)
{
    // Without a design or an area, nothing is scaled.
    if (design.isEmpty() || available.isEmpty()) return 1.0;
    const qreal roomWidth = available.width() - frame.left() - frame.right();
    const qreal roomHeight = available.height() - frame.top() - frame.bottom();
    // A tiny area leaves the window small but still usable for moving it elsewhere.
    const qreal wanted =
        std::max(0.25, std::min({1.0, roomWidth / design.width(), roomHeight / design.height()}));
    // The window takes whole points: the content scaled by the result fits its floored size.
    const qreal width = std::floor(design.width() * wanted + 1e-6);
    const qreal height = std::floor(design.height() * wanted + 1e-6);
    // Example: design 1000×700, no frame, 900×500 available: wanted = min(1, 0.9, 0.714…) =
    // 0.714…; the floors give 714 and 500; the smaller ratio, 0.714, makes the ceiled width() and
    // height() stay within 714×500.
    return std::min(width / design.width(), height / design.height());
}

QPoint WindowFit::keptInside(QRect frame, QRect available)
{
    // right() is inclusive, hence the +1. Example: available x from 0 to 1919, frame at 1500 and
    // 600 wide: min(1500, 1320) = 1320. A frame wider than the area gets max, so its left edge
    // sits at available.left().
    const int x = std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

void WindowFit::watchScreen(QScreen* screen)
{
    // Drops every connection from the old screen to this object.
    if (m_screen) disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (m_screen) {
        connect(m_screen, &QScreen::availableGeometryChanged, this, [this] { update(true); });
        connect(m_screen, &QScreen::geometryChanged, this, [this] { update(true); });
    }
    update(true);
}

void WindowFit::update(bool placing)
{
    if (!m_window || !m_screen) return;
    const qreal scale = fittingScale({m_designWidth, m_designHeight}, m_window->frameMargins(),
                                     m_screen->availableGeometry());
    const bool changed = !qFuzzyCompare(scale, m_scale);
    if (changed) {
        m_scale = scale;
        emit fitChanged();
    }
    // A new scale can change the frame's size, so the frame is placed again even when no placement
    // was asked for.
    if (changed || placing) keepOnScreen();
}

void WindowFit::keepOnScreen()
{
    // A hidden window is not placed.
    if (!m_window || !m_screen || !m_window->isVisible() || m_moving) return;
    const QRect available = m_screen->availableGeometry();
    QRect frame = m_window->frameGeometry();
    // The size comes from the fitted content plus margins, not from the current frame, which may
    // not have resized yet.
    frame.setSize(QSize(width(), height()).grownBy(m_window->frameMargins()));
    const QPoint inside = keptInside(frame, available);
    // Already in place: no move and no Move event.
    if (inside == m_window->framePosition()) return;
    m_moving = true;
    m_window->setFramePosition(inside);
    m_moving = false;
}

bool WindowFit::eventFilter(QObject* watched, QEvent* event)
{
    // Shown or exposed, the window is placed on the screen; a move the user made is theirs, but the
    // frame it reports may change the fit.
    if (watched != m_window) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show) {
        // Each showing is placed again on its first exposure.
        m_placed = false;
        update(true);
    } else if (event->type() == QEvent::Expose) {
        // Places the window only until an expose finds it exposed; later exposes only refit.
        update(!m_placed);
        m_placed = m_placed || m_window->isExposed();
    } else if (event->type() == QEvent::Move) {
        // false keeps a user's drag unless the drag changes the scale.
        update(false);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarrow
