#pragma once

#include <QRect>
#include <QSizeF>
#include <QString>

namespace tarrow {

// One display as the overlays see it. Lengths are logical pixels in the virtual-desktop coordinates
// of Qt: origin at the top-left of the desktop, y growing downward.
struct ScreenInfo
{
    QString name;
    QRect geometry;          // the whole screen
    QRect availableGeometry; // without panels and docks
    qreal devicePixelRatio = 1.0;
    bool hasCameraHousing = false;
    // Width of the camera housing cut into the top edge, and the top inset beside it.
    QSizeF cameraHousingSize;

    // Thickness of the menu bar (top panel): 0 when nothing reserves the top edge.
    int menuBarThickness() const { return availableGeometry.top() - geometry.top(); }

    // Half-open so that a point on the seam between two screens belongs to one of them only.
    bool contains(const QPointF& point) const
    {
        return point.x() >= geometry.left() && point.x() < geometry.left() + geometry.width() &&
               point.y() >= geometry.top() && point.y() < geometry.top() + geometry.height();
    }

    bool operator==(const ScreenInfo&) const = default;
};

} // namespace tarrow
