/*
 * Thin wrappers over the audio hardware for the default input, a device by UID and a device's
 * name; only the default lookup logs its failure.
 */
#include "audio/capture/AudioDeviceQueries.h"

#include "platform/foundation/Logger.h"

namespace tarrow {

std::optional<AudioDeviceID> defaultInputDeviceID(AudioHardware& hardware)
{
    auto device = hardware.defaultInputDevice();
    // No default input: the caller gets nullopt.
    if (!device) {
        tlog(QStringLiteral("❌ Failed to get default input device: no device"));
        return std::nullopt;
    }
    return device;
}

std::optional<AudioDeviceID> audioDeviceIDForUID(AudioHardware& hardware, const QString& uid)
{
    return hardware.deviceForUID(uid);
}

std::optional<QString> audioDeviceName(AudioHardware& hardware, AudioDeviceID device)
{
    return hardware.deviceName(device);
}

} // namespace tarrow
