#include "overlay/notch/NotchShapeItem.h"

#include "overlay/notch/NotchPath.h"

#include <QPainter>
#include <cmath>

namespace tarrow {

NotchShapeItem::NotchShapeItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setFillColor(Qt::transparent);
}

QPainterPath NotchShapeItem::outline() const
{
    const QRectF area(m_shadowMargin + m_inset, 0, width() - 2 * (m_shadowMargin + m_inset),
                      height() - m_shadowMargin);
    if (area.width() <= 0 || area.height() <= 0) return {};
    return m_pill ? NotchPath::pill(area, m_top, m_bottom, m_heightFactor, m_widthFactor)
                  : NotchPath::notch(area, m_top, m_bottom, m_heightFactor);
}

void NotchShapeItem::paint(QPainter* painter)
{
    const QPainterPath path = outline();
    if (path.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The halo: the outline stroked in widening, fading rings, which reads as a soft shadow at the
    // small radii the notch uses (1 to 5 px) and looks the same with every scene-graph backend.
    const double radius = std::min(m_shadowRadius, m_shadowMargin);
    if (radius > 0 && m_shadowColor.alpha() > 0) {
        const int rings = std::max(2, int(std::ceil(radius * 2)));
        for (int i = rings; i >= 1; --i) {
            const double width = 2 * radius * i / rings;
            QColor c = m_shadowColor;
            c.setAlphaF(m_shadowColor.alphaF() * 0.5 / rings * (1.0 + double(rings - i) / rings));
            painter->strokePath(path, QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    }
    painter->fillPath(path, m_color);
}

} // namespace tarrow
