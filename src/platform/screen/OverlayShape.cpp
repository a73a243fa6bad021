/*
 * Turns overlay shape descriptions into painter paths and merges those paths into a pixel region
 * that a window can be cut to. pathOf accepts a rectangle, a map with x, y, width, height and an
 * optional radius, or a visible QQuickItem that has an outline() method. region rasterises all the
 * paths into a grayscale mask. It then turns the covered pixels into rectangles, merging rows with
 * identical runs into bands.
 */
#include "platform/screen/OverlayShape.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QVector>

namespace tarrow::OverlayShape {

QPainterPath pathOf(const QVariant& entry)
{
    QPainterPath path;
    // Maps are excluded here so that a map is read by its keys instead of being converted.
    if (entry.canConvert<QRectF>() && entry.typeId() != QMetaType::QVariantMap) {
        path.addRect(entry.toRectF());
        return path;
    }
    if (entry.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = entry.toMap();
        const QRectF r(m.value(QStringLiteral("x")).toDouble(), m.value(QStringLiteral("y")).toDouble(),
                       m.value(QStringLiteral("width")).toDouble(),
                       m.value(QStringLiteral("height")).toDouble());
        // The radius is capped at half the shorter side: a 40x10 rectangle with radius 8 is drawn
        // with radius 5.
        const double radius =
            std::min({m.value(QStringLiteral("radius")).toDouble(), r.width() / 2, r.height() / 2});
        // An empty or negative-size rectangle gives an empty path.
        if (r.isEmpty()) return path;
        if (radius > 0)
            path.addRoundedRect(r, radius, radius);
        else
            path.addRect(r);
        return path;
    }
    if (auto* item = qobject_cast<QQuickItem*>(entry.value<QObject*>())) {
        // An item that is hidden or has no outline() method contributes nothing.
        if (!item->isVisible() || item->metaObject()->indexOfMethod("outline()") < 0) return path;
        QPainterPath local;
        if (!QMetaObject::invokeMethod(item, "outline", Q_RETURN_ARG(QPainterPath, local))) return path;
        // Maps the outline from the item's own coordinates into scene coordinates.
        return item->itemTransform(nullptr, nullptr).map(local);
    }
    return path;
}

QRegion region(const QList<QPainterPath>& paths)
{
    QRectF bounds;
    for (const QPainterPath& p : paths)
        bounds |= p.boundingRect();
    // toAlignedRect rounds outward to whole pixels, so every edge pixel the paths touch is
    // included.
    const QRect area = bounds.toAlignedRect();
    if (area.isEmpty()) return {};

    QImage image(area.size(), QImage::Format_Grayscale8);
    image.fill(0);
    {
        QPainter painter(&image);
        // Antialiasing is off, so each pixel is either covered or not.
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The mask starts at the union's top-left corner; that offset is added back when
        // rectangles are emitted.
        painter.translate(-area.topLeft());
        for (const QPainterPath& p : paths)
            painter.fillPath(p, Qt::white);
    }

    // Runs of covered pixels per row; equal neighbouring rows share one band.
    QVector<QRect> rects;
    QVector<QPair<int, int>> band, row;
    int bandTop = 0;
    // Emits one rectangle for each run of the current band, spanning rows bandTop up to bottom.
    auto flush = [&](int bottom) {
        for (const auto& [x0, x1] : band)
            rects.append(QRect(area.x() + x0, area.y() + bandTop, x1 - x0, bottom - bandTop));
    };
    for (int y = 0; y < image.height(); ++y) {
        row.clear();
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width();) {
            if (!line[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width() && line[x])
                ++x;
            // Runs are half-open: start is covered and x is not.
            row.append({start, x});
        }
        // Example: rows 0-4 each with the run [2,8) and row 5 with [2,10) emit, at row 5, one 6x5
        // rectangle, and a new band starts at row 5.
        if (row != band) {
            flush(y);
            band = row;
            bandTop = y;
        }
    }
    // Closes the last band at the mask's bottom edge.
    flush(image.height());
    QRegion result;
    // The banding yields rectangles that do not overlap, sorted by row, which is what setRects
    // builds the region from.
    if (!rects.isEmpty()) result.setRects(rects.constData(), int(rects.size()));
    return result;
}

} // namespace tarrow::OverlayShape
