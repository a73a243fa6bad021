/*
 * Derives the main screen and the screen under a point from the subclass's screens(); both give
 * nullopt when nothing matches.
 */
#include "platform/screen/ScreenService.h"

namespace tarrow {

std::optional<ScreenInfo> ScreenService::mainScreen() const
{
    const auto list = screens();
    if (list.isEmpty()) return std::nullopt;
    return list.first();
}

std::optional<ScreenInfo> ScreenService::screenAt(const QPointF& point) const
{
    for (const ScreenInfo& screen : screens())
        if (screen.contains(point)) return screen;
    return std::nullopt;
}

} // namespace tarrow
