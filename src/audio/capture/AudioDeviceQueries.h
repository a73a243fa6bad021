#pragma once

#include "platform/audio/AudioHardware.h"

#include <optional>

namespace tarrow {

std::optional<AudioDeviceID> defaultInputDeviceID(AudioHardware& hardware);
// nullopt when no input device has the UID.
std::optional<AudioDeviceID> audioDeviceIDForUID(AudioHardware& hardware, const QString& uid);
std::optional<QString> audioDeviceName(AudioHardware& hardware, AudioDeviceID device);

} // namespace tarrow
