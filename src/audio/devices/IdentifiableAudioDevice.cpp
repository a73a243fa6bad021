/*
 * Converts a microphone choice to and from its stored text and describes it for display and logs.
 * id() and deserialize mirror each other: "meta:defaultInput" stands for the default input and
 * "uid:" plus a UID stands for one device. displayName asks the audio hardware on every call.
 */
#include "audio/devices/IdentifiableAudioDevice.h"

#include "audio/capture/AudioDeviceQueries.h"
#include "platform/foundation/Logger.h"

namespace tarrow {

std::optional<IdentifiableAudioDevice> IdentifiableAudioDevice::deserialize(const QString& id)
{
    tlog(QStringLiteral("In deserialize! The current id is: %1").arg(id));
    if (id == QLatin1String("meta:defaultInput")) return defaultInput();
    if (id.startsWith(QLatin1String("uid:"))) {
        // mid(4) drops the four-character prefix, so "uid:abc" gives "abc", and a bare "uid:"
        // gives an entry with an empty UID.
        const QString uid = id.mid(4);
        tlog(QStringLiteral("Extracted uid: %1").arg(uid));
        return fromUID(uid);
    }
    // Any other text, other "meta:" values included, gives no entry.
    return std::nullopt;
}

bool IdentifiableAudioDevice::isBuiltInName(const QString& name)
{
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("macbook")) || lower.contains(QLatin1String("built-in")) ||
           lower.contains(QLatin1String("internal"));
}

QString IdentifiableAudioDevice::id() const
{
    return m_type == DeviceReferenceType::defaultInput ? QStringLiteral("meta:defaultInput")
                                                       : QStringLiteral("uid:") + m_uid;
}

QString IdentifiableAudioDevice::displayName(AudioHardware& hardware) const
{
    if (m_type == DeviceReferenceType::defaultInput) return QStringLiteral("Auto Detect");
    const auto device = audioDeviceIDForUID(hardware, m_uid);
    const auto name = device ? audioDeviceName(hardware, *device) : std::nullopt;
    return name ? *name : m_uid;
}

QString IdentifiableAudioDevice::debugDescription() const
{
    return m_type == DeviceReferenceType::defaultInput
               ? QStringLiteral("IdentifiableAudioDevice(defaultInput)")
               : QStringLiteral("IdentifiableAudioDevice(uid: %1)").arg(m_uid);
}

} // namespace tarrow
