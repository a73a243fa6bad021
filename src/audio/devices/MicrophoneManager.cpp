#include "audio/devices/MicrophoneManager.h"

#include "platform/foundation/Logger.h"
#include "platform/foundation/NotificationCenter.h"
#include "preferences/UserPreferences.h"

#include <QPointer>

namespace tarrow {

MicrophoneManager& MicrophoneManager::shared()
{
    static MicrophoneManager* manager =
        new MicrophoneManager(UserPreferences::shared(), AudioHardware::shared());
    return *manager;
}

MicrophoneManager::MicrophoneManager(UserPreferences& preferences, AudioHardware& hardware, QObject* parent)
    : QObject(parent), m_userPreferences(preferences), m_hardware(hardware)
{
    migrateSelectedMicrophonePreference();
    refreshInputs();
    QPointer<MicrophoneManager> self(this);
    m_observer =
        AudioObjectPropertyListener::create(m_hardware, kAudioSystemObject, AudioProperty::Devices, [self] {
            if (self) self->refreshInputs();
        });
}

void MicrophoneManager::storeChoice(const QString& id)
{
    m_userPreferences.update([&id](Preferences& p) { p.selectedMicrophoneUID = id; });
    m_userPreferences.savePreferences();
}

void MicrophoneManager::migrateSelectedMicrophonePreference()
{
    const QString stored = m_userPreferences.preferences().selectedMicrophoneUID;
    if (stored.startsWith(QLatin1String("uid:")) || stored.startsWith(QLatin1String("meta:"))) return;
    if (!stored.isEmpty() && stored != QLatin1String("default")) {
        storeChoice(QStringLiteral("uid:") + stored);
        tlog(QStringLiteral("MicrophoneManager: Migrated old UID preference '%1' to new format").arg(stored));
        return;
    }
    storeChoice(IdentifiableAudioDevice::defaultInput().id());
    tlog(QStringLiteral("MicrophoneManager: Migrated old default preference to new format"));
}

void MicrophoneManager::refreshInputs()
{
    std::vector<IdentifiableAudioDevice> inputs;
    for (const AudioDeviceInfo& device : m_hardware.devices())
        if (!device.isAggregate && device.inputChannels > 0 && !device.uid.isEmpty())
            inputs.push_back(IdentifiableAudioDevice::fromUID(device.uid));
    m_availableInputs = std::move(inputs);
    Q_EMIT availableInputsChanged();

    const QString stored = m_userPreferences.preferences().selectedMicrophoneUID;
    for (const auto& input : m_availableInputs) {
        if (input.id() == stored) {
            assignActiveInput(input);
            return;
        }
    }
    // A stored device that is unplugged stays chosen in the settings and comes back when it does.
    assignActiveInput(IdentifiableAudioDevice::defaultInput());
}

void MicrophoneManager::setInput(const IdentifiableAudioDevice& device, bool persist)
{
    tlog(QStringLiteral("[Microphone Manager] Setting input device to %1...").arg(device.debugDescription()));
    assignActiveInput(device);
    if (persist) storeChoice(device.id());
}

void MicrophoneManager::assignActiveInput(const IdentifiableAudioDevice& device)
{
    const std::optional<IdentifiableAudioDevice> previous = m_activeInput;
    m_activeInput = device;
    auto isAirPods = [this](const std::optional<IdentifiableAudioDevice>& d) {
        return d && d->displayName(m_hardware).toLower().contains(QLatin1String("airpods"));
    };
    if (isAirPods(m_activeInput) && !isAirPods(previous)) {
        m_shouldWarnAboutAirPods = true;
        tlog(QStringLiteral("Switching to AirPods from another device - warning flag set"));
    }
    Q_EMIT activeInputChanged();
    NotificationCenter::shared().post(QString::fromLatin1(Notifications::ActiveInputChanged));
}

} // namespace tarrow
