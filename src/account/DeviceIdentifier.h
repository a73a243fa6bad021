#pragma once

#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"

#include <QString>

namespace tarrow {

// The installation's identifier, kept under "device_identifier" for the life of the defaults.
namespace DeviceIdentifier {

inline QString getOrCreate(UserDefaults& defaults)
{
    const QString key = QStringLiteral("device_identifier");
    if (defaults.contains(key)) return defaults.stringValue(key);
    const QString id = json::newUuidString();
    defaults.setValue(key, id);
    return id;
}

} // namespace DeviceIdentifier
} // namespace tarrow
