/*
 * Traces the notch silhouettes as closed paths of straight edges and quadratic corners. notch
 * scales both radii by the height factor; pill shrinks the rectangle and keeps the radii.
 */
#include "overlay/notch/NotchPath.h"

namespace tarrow::NotchPath {

namespace {

// Both top corners flare inward by t before the body drops. For example, a 200-wide rect with t =
// 15 and b = 20 gives a body from x 15 to 185 and a flat bottom from 35 to 165.
QPainterPath outline(const QRectF& r, double t, double b)
{
    QPainterPath p;
    p.moveTo(r.left(), r.top());
    p.quadTo(r.left() + t, r.top(), r.left() + t, r.top() + t);
    p.lineTo(r.left() + t, r.bottom() - b);
    p.quadTo(r.left() + t, r.bottom(), r.left() + t + b, r.bottom());
    p.lineTo(r.right() - t - b, r.bottom());
    p.quadTo(r.right() - t, r.bottom(), r.right() - t, r.bottom() - b);
    p.lineTo(r.right() - t, r.top() + t);
    p.quadTo(r.right() - t, r.top(), r.right(), r.top());
    p.lineTo(r.left(), r.top());
    return p;
}

} // namespace

QPainterPath notch(const QRectF& rect, double topCornerRadius, double bottomCornerRadius, double heightFactor)
{
    return outline(rect, topCornerRadius * heightFactor, bottomCornerRadius * heightFactor);
}

QPainterPath pill(const QRectF& rect, double topCornerRadius, double bottomCornerRadius, double heightFactor,
                  double widthFactor)
{
    // For example, a 300-wide rect with widthFactor 0.5 gives a 150-wide rect starting 75 left of
    // the centre, so the pill stays centred.
    const double w = rect.width() * widthFactor;
    const double h = rect.height() * heightFactor;
    return outline(QRectF(rect.center().x() - 0.5 * w, rect.top(), w, h), topCornerRadius,
                   bottomCornerRadius);
}

} // namespace tarrow::NotchPath
