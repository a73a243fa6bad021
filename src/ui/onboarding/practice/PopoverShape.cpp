#include "PopoverShape.h"

#include <QPainter>

namespace tarrow {

PopoverShape::PopoverShape(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

QPainterPath PopoverShape::path(double w, double h, double r, double aw, double ah)
{
    const double m = w / 2;
    QPainterPath p;
    p.moveTo(r, ah);
    p.lineTo(m - aw / 2, ah);
    p.lineTo(m, 0);
    p.lineTo(m + aw / 2, ah);
    p.lineTo(w - r, ah);
    // Qt's angles run counter-clockwise with y up: a quarter turn from 90° to 0° here is the
    // corner that y-down drawing calls -90° to 0°.
    p.arcTo(QRectF(w - 2 * r, ah, 2 * r, 2 * r), 90, -90);
    p.lineTo(w, h - r);
    p.arcTo(QRectF(w - 2 * r, h - 2 * r, 2 * r, 2 * r), 0, -90);
    p.lineTo(r, h);
    p.arcTo(QRectF(0, h - 2 * r, 2 * r, 2 * r), 270, -90);
    p.lineTo(0, ah + r);
    p.arcTo(QRectF(0, ah, 2 * r, 2 * r), 180, -90);
    p.closeSubpath();
    return p;
}

QPainterPath PopoverShape::outline() const
{
    return path(width(), height(), m_radius, m_arrowWidth, m_arrowHeight);
}

void PopoverShape::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline();
    painter->fillPath(shape, m_fill);
    if (m_stroke.alpha() > 0 && m_lineWidth > 0) {
        // Inset by half the line so the stroke stays inside the item.
        const double half = m_lineWidth / 2;
        const QPainterPath inner =
            path(width() - m_lineWidth, height() - m_lineWidth, m_radius, m_arrowWidth, m_arrowHeight)
                .translated(half, half);
        painter->strokePath(inner, QPen(m_stroke, m_lineWidth));
    }
}

} // namespace tarrow
