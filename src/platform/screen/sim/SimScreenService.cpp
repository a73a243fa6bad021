/*
 * Keeps the screen list and pointer in memory. Each list change emits screensChanged immediately,
 * with no coalescing. Moving the pointer emits nothing.
 */
#include "platform/screen/sim/SimScreenService.h"

#include <cmath>

namespace tarrow {

SimScreenService::SimScreenService(QObject* parent) : ScreenService(parent)
{
    // With the default housing of 200 × 32 this display's available area starts at y 32.
    m_screens = {screenWithHousing(QStringLiteral("Built-in Display"), QRect(0, 0, 1512, 982))};
    m_pointer = QPointF(756, 491);
}

void SimScreenService::setScreens(const QList<ScreenInfo>& screens)
{
    m_screens = screens;
    Q_EMIT screensChanged();
}

void SimScreenService::addScreen(const ScreenInfo& screen)
{
    m_screens.append(screen);
    Q_EMIT screensChanged();
}

void SimScreenService::removeScreen(const QString& name)
{
    // Removes every screen with that name, and still emits when none matched.
    m_screens.removeIf([&](const ScreenInfo& s) { return s.name == name; });
    Q_EMIT screensChanged();
}

ScreenInfo SimScreenService::screenWithHousing(const QString& name, const QRect& geometry,
                                               const QSizeF& housing)
{
    ScreenInfo info;
    info.name = name;
    info.geometry = geometry;
    // Rounds up so that a fractional housing is fully covered: a height of 31.5 gives an inset of
    // 32, and a 0,0,1512,982 screen then has an available geometry from y 32, 950 tall.
    const int inset = int(std::ceil(housing.height()));
    info.availableGeometry = geometry.adjusted(0, inset, 0, 0);
    info.devicePixelRatio = 2.0;
    info.hasCameraHousing = true;
    info.cameraHousingSize = housing;
    return info;
}

ScreenInfo SimScreenService::plainScreen(const QString& name, const QRect& geometry, int menuBarThickness)
{
    ScreenInfo info;
    info.name = name;
    info.geometry = geometry;
    // The device pixel ratio stays 1.0 and there is no housing.
    info.availableGeometry = geometry.adjusted(0, menuBarThickness, 0, 0);
    return info;
}

} // namespace tarrow
