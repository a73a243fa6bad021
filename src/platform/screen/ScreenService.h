#pragma once

#include "platform/screen/ScreenInfo.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <optional>

namespace tarrow {

// The displays attached to the machine and the pointer on them. The first screen of the list is
// the main (primary) one.
class ScreenService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<ScreenInfo> screens() const = 0;
    // Global pointer position in the coordinates of ScreenInfo::geometry.
    virtual QPointF pointerPosition() const = 0;

    std::optional<ScreenInfo> mainScreen() const;
    // The first screen whose geometry holds the point.
    std::optional<ScreenInfo> screenAt(const QPointF& point) const;
    std::optional<ScreenInfo> screenWithPointer() const { return screenAt(pointerPosition()); }

Q_SIGNALS:
    // Screens were added or removed, or one changed its geometry.
    void screensChanged();
};

} // namespace tarrow
