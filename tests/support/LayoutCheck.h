#pragma once

// What a Quick Layout that missed a pass leaves behind: its items stay where they were made (all
// at 0 along the layout's direction) and overlap.
#include <QQuickItem>
#include <QStringList>

namespace tarrow::test {

inline QString describeItem(const QQuickItem* item)
{
    const QPointF at = item->mapToScene(QPointF(0, 0));
    return QStringLiteral("%1 '%2' at %3,%4 size %5x%6")
        .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName())
        .arg(at.x())
        .arg(at.y())
        .arg(item->width())
        .arg(item->height());
}

// Every visible ColumnLayout or RowLayout under root whose shown children are not one after another
// along its direction, with the two children that overlap.
inline QStringList overlappingLayoutChildren(const QQuickItem* root)
{
    QStringList found;
    if (!root || !root->isVisible()) return found;
    const bool column = root->inherits("QQuickColumnLayout");
    if (column || root->inherits("QQuickRowLayout")) {
        const QQuickItem* previous = nullptr;
        for (const QQuickItem* child : root->childItems()) {
            if (!child->isVisible() || child->width() <= 0 || child->height() <= 0) continue;
            if (previous) {
                const qreal end =
                    column ? previous->y() + previous->height() : previous->x() + previous->width();
                if ((column ? child->y() : child->x()) < end - 0.5)
                    found << QStringLiteral("in %1: %2 overlaps %3")
                                 .arg(describeItem(root), describeItem(child), describeItem(previous));
            }
            previous = child;
        }
    }
    for (const QQuickItem* child : root->childItems())
        found << overlappingLayoutChildren(child);
    return found;
}

} // namespace tarrow::test
