#pragma once

#include <QPainterPath>
#include <QRectF>

namespace tarrow {

// Outlines of the notch silhouettes, in item coordinates (y down). The top edge spans the whole
// width; the top corners flare outward into it with radius t, the bottom corners round with b.
namespace NotchPath {

// The notch in rect, both radii scaled by heightFactor.
QPainterPath notch(const QRectF& rect, double topCornerRadius, double bottomCornerRadius,
                   double heightFactor);

// The pill: the notch outline, unscaled radii, on the part of rect that is widthFactor of its width
// (centred) and heightFactor of its height (from the top).
QPainterPath pill(const QRectF& rect, double topCornerRadius, double bottomCornerRadius, double heightFactor,
                  double widthFactor);

} // namespace NotchPath
} // namespace tarrow
