/*
 * Picks the process-wide LoginItem, LidSensor and Permissions: the Linux implementation when
 * platformKind() reports Linux, otherwise the simulated one. Each is built on the first call
 * through a function-local static, whose initialization C++ runs exactly once even with concurrent
 * callers. It then lives until the process exits, so the returned references stay valid.
 */
#include "platform/accessibility/Accessibility.h"
#include "platform/audio/AudioHardware.h"
#include "platform/foundation/Platform.h"
#include "platform/system/LidSensor.h"
#include "platform/system/LoginItem.h"
#include "platform/system/Permissions.h"
#include "platform/system/linux/LinuxPermissions.h"
#include "platform/system/linux/LogindLidSensor.h"
#include "platform/system/linux/XdgAutostartLoginItem.h"
#include "platform/system/sim/SimLidSensor.h"
#include "platform/system/sim/SimLoginItem.h"
#include "platform/system/sim/SimPermissions.h"

#include <QCoreApplication>

namespace tarrow {

LoginItem& LoginItem::mainApp()
{
    static LoginItem* item = []() -> LoginItem* {
        if (platformKind() == PlatformKind::Linux)
            return new XdgAutostartLoginItem(XdgAutostartLoginItem::defaultAutostartDirectory(),
                                             XdgAutostartLoginItem::defaultApplicationId(),
                                             QCoreApplication::applicationFilePath());
        return new SimLoginItem;
    }();
    return *item;
}

LidSensor& LidSensor::shared()
{
    static LidSensor* sensor = []() -> LidSensor* {
        if (platformKind() == PlatformKind::Linux) return new LogindLidSensor;
        return new SimLidSensor;
    }();
    return *sensor;
}

Permissions& Permissions::shared()
{
    static Permissions* permissions = []() -> Permissions* {
        if (platformKind() == PlatformKind::Linux)
            return new LinuxPermissions([]() -> Accessibility& { return Accessibility::shared(); },
                                        []() -> AudioHardware& { return AudioHardware::shared(); });
        return new SimPermissions;
    }();
    return *permissions;
}

} // namespace tarrow
