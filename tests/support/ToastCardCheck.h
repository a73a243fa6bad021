#pragma once

// What the galleries check of a bar toast in their pictures: the numbers its card is laid out by.

#include "overlay/NewToastPanel.h"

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

} // namespace tarrow::test
