#pragma once

// Whether a control's focus ring can be seen in the window's picture: the judge of the focus walks.
#include <QImage>
#include <QLineF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace tarrow::test {

// The control that draws the focus of `item`: the item itself or the nearest ancestor carrying a
// ring (a text field's inner editor has the field's ring).
inline QQuickItem* ringedControl(QQuickItem* item)
{
    for (QQuickItem* at = item; at; at = at->parentItem())
        for (QQuickItem* child : at->childItems())
            if (child->objectName() == QLatin1String("focusRing")) return at;
    return nullptr;
}

inline double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The contrast of two colours as the accessibility guidelines reckon it (1 to 21).
inline double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline QQuickItem* ringOf(QQuickItem* control)
{
    for (QQuickItem* child : control->childItems())
        if (child->objectName() == QLatin1String("focusRing")) return child;
    return nullptr;
}

// Which sides of `control`'s ring are missing from the window's picture: along the straight part of
// each side, every pixel in the middle of the ring's line must stand out from the window drawn
// without the ring by 3:1 at least. A side cut by a clip (a list's, a scroll area's, a rounded
// card's), drawn over by a neighbour or lost on its ground fails.
inline QStringList missingSides(QQuickWindow& window, QQuickItem* control)
{
    QQuickItem* ring = ringOf(control);
    if (!ring) return {QStringLiteral("no ring")};
    const QImage with = window.grabWindow();
    const qreal opacity = ring->opacity();
    ring->setOpacity(0);
    const QImage without = window.grabWindow();
    ring->setOpacity(opacity);
    const QRectF r = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    const qreal line = ring->property("border").value<QObject*>()->property("width").toReal();
    const qreal mid = line / 2;
    // Where the corners' arcs end; a side shorter than its two arcs is judged at its middle.
    const qreal bend = std::min(ring->property("radius").toReal(), std::min(r.width(), r.height()) / 2);
    const qreal dpr = with.devicePixelRatio();
    const struct
    {
        const char* name;
        QPointF from, to;
    } sides[] = {{"top", {r.left() + bend, r.top() + mid}, {r.right() - bend, r.top() + mid}},
                 {"bottom", {r.left() + bend, r.bottom() - mid}, {r.right() - bend, r.bottom() - mid}},
                 {"left", {r.left() + mid, r.top() + bend}, {r.left() + mid, r.bottom() - bend}},
                 {"right", {r.right() - mid, r.top() + bend}, {r.right() - mid, r.bottom() - bend}}};
    QStringList missing;
    for (const auto& side : sides) {
        const int samples = std::max(1, int(QLineF(side.from, side.to).length() * dpr));
        int seen = 0;
        for (int i = 0; i < samples; ++i) {
            const QPointF at = samples == 1 ? (side.from + side.to) / 2
                                            : side.from + (side.to - side.from) * (i / double(samples - 1));
            const QPoint p(int(std::floor(at.x() * dpr)), int(std::floor(at.y() * dpr)));
            if (with.rect().contains(p) && contrast(with.pixel(p), without.pixel(p)) >= 3.0) ++seen;
        }
        if (seen < samples) missing << QString::fromLatin1(side.name);
    }
    return missing;
}

inline QString describe(QQuickItem* item)
{
    QString name = item->objectName();
    for (QQuickItem* at = item->parentItem(); name.isEmpty() && at; at = at->parentItem())
        if (!at->objectName().isEmpty()) name = QStringLiteral("inside ") + at->objectName();
    return QString::fromLatin1(item->metaObject()->className()) + QLatin1Char(' ') + name;
}

// With TARROW_FOCUS_SHOTS naming a folder, each judged ring is saved there, enlarged four times
// with the ground around it, to be looked at.
inline void saveRingShot(QQuickWindow& window, QQuickItem* control, const QString& where, bool faulty)
{
    static const QString folder = qEnvironmentVariable("TARROW_FOCUS_SHOTS");
    if (folder.isEmpty()) return;
    static int count = 0;
    const QRectF r = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
    const QImage crop = window.grabWindow().copy(r.adjusted(-16, -16, 16, 16).toAlignedRect());
    QString name = where + QLatin1Char(' ') + describe(control);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    crop.scaled(crop.size() * 4)
        .save(QStringLiteral("%1/%2-%3%4.png")
                  .arg(folder)
                  .arg(++count, 3, 10, QLatin1Char('0'))
                  .arg(name, faulty ? QStringLiteral("-CUT") : QString()));
}

// What is wrong with the ring of the control that draws `stop`'s focus; empty when it is seen.
inline QStringList ringFaults(QQuickWindow& window, QQuickItem* stop, const QString& where)
{
    QQuickItem* control = ringedControl(stop);
    if (!control) return {where + QStringLiteral(": no ring on ") + describe(stop)};
    const QStringList missing = missingSides(window, control);
    saveRingShot(window, control, where, !missing.isEmpty());
    if (missing.isEmpty()) return {};
    return {where + QStringLiteral(": ring not seen (") + missing.join(QLatin1Char(',')) +
            QStringLiteral(") on ") + describe(control)};
}

} // namespace tarrow::test
