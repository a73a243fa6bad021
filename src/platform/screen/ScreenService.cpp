#include "platform/screen/ScreenService.h"

#include "platform/foundation/Platform.h"
#include "platform/screen/linux/QtScreenService.h"
#include "platform/screen/sim/SimScreenService.h"

namespace tarrow {

ScreenService& ScreenService::shared()
{
    static ScreenService* instance = platformKind() == PlatformKind::Sim
                                         ? static_cast<ScreenService*>(new SimScreenService)
                                         : new QtScreenService;
    return *instance;
}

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
