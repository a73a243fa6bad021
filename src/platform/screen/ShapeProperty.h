#pragma once

#include <QObject>

namespace tarrow {

// The setter of a painted shape's property: on a change, stores the value, tells the item's
// listeners (its shapeChanged signal) and repaints. Equal values do nothing.
template <typename Item, typename T> void assignShapeProperty(Item& item, T& field, const T& value)
{
    if (field == value) return;
    field = value;
    Q_EMIT item.shapeChanged();
    item.update();
}

} // namespace tarrow
