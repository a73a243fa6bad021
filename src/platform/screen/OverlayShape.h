#pragma once

#include <QList>
#include <QPainterPath>
#include <QRegion>
#include <QVariant>

namespace tarrow {

// What an overlay draws, as the region an X window can be cut to when no compositing manager blends
// its transparent pixels (curves become rectangles, one per run of pixels in each band of equal rows).
namespace OverlayShape {

// A path for one entry of OverlayWindow::shapes: a rect; a map with x, y, width, height and radius
// (a rounded rectangle); or an item offering Q_INVOKABLE QPainterPath outline(), in its own
// coordinates (mapped to the window's). Anything else gives an empty path.
QPainterPath pathOf(const QVariant& entry);

// The pixels whose centres lie inside any of the paths.
QRegion region(const QList<QPainterPath>& paths);

} // namespace OverlayShape

} // namespace tarrow
