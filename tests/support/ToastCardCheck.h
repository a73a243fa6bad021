#pragma once

// What the galleries check of a bar toast in their pictures: the numbers its card is laid out by.

#include "overlay/NewToastPanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QString>
#include <algorithm>
#include <cstdio>

namespace tarrow::test {

// The card is 344 wide; its row is as tall as its tallest part and at least 44, padded 12 above and
// below; the window adds the 12-point margin all round. oneLine: one-line texts give the 68-high card.
// Returns 1 (and says why) when the toast is laid out otherwise, else 0.
inline int checkToastCard(const QString& name, NewToastPanel* panel, bool oneLine = false)
{
    const auto find = [panel](const char* objectName) {
        return panel->content() ? panel->content()->findChild<QQuickItem*>(QString::fromLatin1(objectName))
                                : nullptr;
    };
    QQuickItem* card = find("card");
    QQuickItem* title = find("title");
    QQuickItem* description = find("description");
    QQuickItem* button = find("toastButton");
    if (!card || !title || !description) {
        std::fprintf(stderr, "%s: card parts not found\n", qPrintable(name));
        return 1;
    }
    const double text = title->height() + (description->isVisible() ? 4 + description->height() : 0);
    // The trailing element: the button, or the 32-point app icon padded by 4.
    const double trailing = button ? button->height() : 40;
    const double expected = 24 + std::max({44.0, text, trailing});
    const bool ok = card->width() == 344 && card->height() == expected && (!oneLine || expected == 68) &&
                    panel->size() == QSize(344 + 24, int(expected) + 24);
    if (!ok)
        std::fprintf(stderr, "%s: card %gx%g (expected 344x%g), window %dx%d\n", qPrintable(name),
                     card->width(), card->height(), expected, panel->width(), panel->height());
    return ok ? 0 : 1;
}

// The picture of a toast's window (as grabbed, before it is put on a desktop) shows the whole card
// where it stands at rest, the window less its 12-point margin: a picture taken while the card
// slides in or fades has that area partly see-through. Its corners (radius 8) are left out.
// Returns 1 (and says why) when more than 1% of the area is not opaque, else 0.
inline int checkToastPicture(const QString& name, const QImage& picture)
{
    const qreal ratio = picture.devicePixelRatio();
    const QRectF card = QRectF(QPointF(0, 0), picture.deviceIndependentSize()).adjusted(12, 12, -12, -12);
    const QRect pixels = QRectF(card.topLeft() * ratio, card.size() * ratio)
                             .adjusted(8 * ratio, 8 * ratio, -8 * ratio, -8 * ratio)
                             .toAlignedRect()
                             .intersected(picture.rect());
    qint64 seeThrough = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            seeThrough += qAlpha(picture.pixel(x, y)) < 250;
    const qint64 area = qint64(pixels.width()) * pixels.height();
    if (area > 0 && seeThrough * 100 <= area) return 0;
    std::fprintf(stderr, "%s: the card is not whole in the picture (%lld of %lld pixels see-through)\n",
                 qPrintable(name), static_cast<long long>(seeThrough), static_cast<long long>(area));
    return 1;
}

// Waits (events flowing) until the toast has come in and stands still: slid to its place, wholly
// opaque, its card wholly inside the window. Animations advance with the frames drawn, so on a busy
// machine they outlast their 300 ms by far. Returns 1 (and says why) when it never does, else 0.
inline int waitForToastIn(const QString& name, NewToastPanel* panel, int timeoutMs = 15000)
{
    QQuickItem* view = panel->content();
    QQuickItem* card = view ? view->findChild<QQuickItem*>(QStringLiteral("card")) : nullptr;
    const auto standing = [&] {
        if (!view || !card) return false;
        const QRectF at = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        return view->property("xOffset").toDouble() == 0.0 && view->opacity() == 1.0 &&
               QRectF(QPointF(0, 0), QSizeF(panel->size())).contains(at);
    };
    QElapsedTimer waited;
    waited.start();
    while (!standing() && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (standing()) {
        // One more frame drawn where it stands.
        QElapsedTimer frame;
        frame.start();
        while (frame.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return 0;
    }
    std::fprintf(stderr, "%s: the toast never stood still inside its window\n", qPrintable(name));
    return 1;
}

} // namespace tarrow::test
