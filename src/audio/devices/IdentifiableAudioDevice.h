#pragma once

#include "platform/audio/AudioHardware.h"

#include <QString>
#include <optional>

namespace tarrow {

// A microphone choice: one device by its UID, or the system's default input.
class IdentifiableAudioDevice
{
public:
    enum class DeviceReferenceType { uid, defaultInput };

    static IdentifiableAudioDevice defaultInput()
    {
        return IdentifiableAudioDevice(DeviceReferenceType::defaultInput, {});
    }
    static IdentifiableAudioDevice fromUID(QString uid) { return {DeviceReferenceType::uid, std::move(uid)}; }
    // "meta:defaultInput" or "uid:" + a UID; anything else gives nullopt.
    static std::optional<IdentifiableAudioDevice> deserialize(const QString& id);
    // The lower-cased name contains "macbook", "built-in" or "internal".
    static bool isBuiltInName(const QString& name);

    DeviceReferenceType type() const { return m_type; }
    const QString& uid() const { return m_uid; }
    // What lists and the settings record store: "uid:" + UID or "meta:defaultInput".
    QString id() const;
    // "Auto Detect" for the default input; else the device's name, or its UID when it has none.
    QString displayName(AudioHardware& hardware) const;
    QString debugDescription() const;

    bool operator==(const IdentifiableAudioDevice& other) const
    {
        return m_type == other.m_type &&
               (m_type == DeviceReferenceType::defaultInput || m_uid == other.m_uid);
    }

private:
    IdentifiableAudioDevice(DeviceReferenceType type, QString uid) : m_type(type), m_uid(std::move(uid)) {}

    DeviceReferenceType m_type;
    QString m_uid;
};

} // namespace tarrow
