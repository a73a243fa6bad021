/*
 * Keeps the choosable inputs, the active input and the stored choice in step with the audio
 * hardware. Property listeners trigger device snapshots that are read on the device queue.
 * applyDevices takes each snapshot on the main thread, rebuilds the inputs and the UID-to-name
 * cache and, when reassigning, picks the active input from the stored choice, which storeChoice
 * writes and saves.
 */
#include "audio/devices/MicrophoneManager.h"

#include "audio/capture/AudioServerPool.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/NotificationCenter.h"
#include "preferences/UserPreferences.h"

#include <QPointer>

namespace tarrow {

MicrophoneManager::MicrophoneManager(UserPreferences& preferences, AudioHardware& hardware, QObject* parent)
    : QObject(parent), m_userPreferences(preferences), m_hardware(hardware)
{
    // Migration runs before the first read, so applyDevices compares entries against the stored
    // value in its "uid:"/"meta:" form.
    migrateSelectedMicrophonePreference();
    refreshInputs();
    QPointer<MicrophoneManager> self(this);
    m_observer =
        AudioObjectPropertyListener::create(m_hardware, kAudioSystemObject, AudioProperty::Devices, [self] {
            if (self) self->refreshInputs();
        });
    // A change of the default input only rereads names (reassign false), so the chosen entry is
    // left as it is.
    m_defaultObserver = AudioObjectPropertyListener::create(m_hardware, kAudioSystemObject,
                                                            AudioProperty::DefaultInputDevice, [self] {
                                                                if (self) self->readDevices(false);
                                                            });
}

void MicrophoneManager::storeChoice(const QString& id)
{
    m_userPreferences.update([&id](Preferences& p) { p.selectedMicrophoneUID = id; });
    m_userPreferences.savePreferences();
}

MicrophoneManager::~MicrophoneManager()
{
    audioDeviceQueue().sync([] {});
}

void MicrophoneManager::migrateSelectedMicrophonePreference()
{
    const QString stored = m_userPreferences.preferences().selectedMicrophoneUID;
    // Old values are rewritten: "ABC" is stored as "uid:ABC", while an empty value or "default"
    // becomes "meta:defaultInput"; values already prefixed are left alone, so running this twice
    // changes nothing.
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
    readDevices(true);
}

// The server is asked on the device queue, never on the UI thread (a hung server holds a query
// for seconds); the answers come back in the order asked.
void MicrophoneManager::readDevices(bool reassign)
{
    QPointer<MicrophoneManager> self(this);
    onAudioDeviceQueue(
        this,
        [hardware = &m_hardware] {
            DeviceSnapshot snapshot;
            snapshot.devices = hardware->devices();
            if (const auto device = hardware->defaultInputDevice())
                snapshot.defaultInputName = hardware->deviceName(*device);
            return snapshot;
        },
        [self, reassign](const DeviceSnapshot& snapshot) {
            if (self) self->applyDevices(snapshot, reassign);
        });
}

void MicrophoneManager::applyDevices(const DeviceSnapshot& snapshot, bool reassign)
{
    m_defaultInputName = snapshot.defaultInputName;
    if (!reassign) {
        Q_EMIT deviceNamesChanged();
        return;
    }
    std::vector<IdentifiableAudioDevice> inputs;
    m_names.clear();
    for (const AudioDeviceInfo& device : snapshot.devices) {
        // Only non-aggregate devices with input channels and a UID become entries; the name cache
        // is rebuilt for the same devices, so a device gone from the list loses its name too.
        if (device.isAggregate || device.inputChannels == 0 || device.uid.isEmpty()) continue;
        inputs.push_back(IdentifiableAudioDevice::fromUID(device.uid));
        m_names.insert(device.uid, device.name);
    }
    m_availableInputs = std::move(inputs);
    Q_EMIT availableInputsChanged();
    Q_EMIT deviceNamesChanged();

    const QString stored = m_userPreferences.preferences().selectedMicrophoneUID;
    // Stored text is matched against each entry's id(): "uid:X" matches the entry with UID X,
    // while "meta:defaultInput" never matches because the list holds only UID entries, so that
    // choice ends at the default-input assignment below.
    for (const auto& input : m_availableInputs) {
        if (input.id() == stored) {
            assignActiveInput(input);
            return;
        }
    }
    // A stored device that is unplugged stays chosen in the settings and comes back when it does.
    assignActiveInput(IdentifiableAudioDevice::defaultInput());
}

std::optional<QString> MicrophoneManager::deviceName(const QString& uid) const
{
    // QHash::value gives an empty string for a missing UID, so unknown and unnamed devices both
    // give no name.
    const QString name = m_names.value(uid);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

QString MicrophoneManager::displayName(const IdentifiableAudioDevice& device) const
{
    if (device.type() == IdentifiableAudioDevice::DeviceReferenceType::defaultInput)
        return QStringLiteral("Auto Detect");
    // Reads only the cached names, so unlike IdentifiableAudioDevice::displayName it never queries
    // the hardware.
    return deviceName(device.uid()).value_or(device.uid());
}

void MicrophoneManager::setInput(const IdentifiableAudioDevice& device, bool persist)
{
    tlog(QStringLiteral("[Microphone Manager] Setting input device to %1...").arg(device.debugDescription()));
    assignActiveInput(device);
    // With persist false the active input changes for this run only and the stored choice stays as
    // it was.
    if (persist) storeChoice(device.id());
}

void MicrophoneManager::assignActiveInput(const IdentifiableAudioDevice& device)
{
    const std::optional<IdentifiableAudioDevice> previous = m_activeInput;
    m_activeInput = device;
    // A default-input entry is named "Auto Detect" here, so it never counts as AirPods.
    auto isAirPods = [this](const std::optional<IdentifiableAudioDevice>& d) {
        return d && displayName(*d).toLower().contains(QLatin1String("airpods"));
    };
    // Set only on a change from a non-AirPods entry, or from none, to an AirPods one; this method
    // never clears it.
    if (isAirPods(m_activeInput) && !isAirPods(previous)) {
        m_shouldWarnAboutAirPods = true;
        tlog(QStringLiteral("Switching to AirPods from another device - warning flag set"));
    }
    Q_EMIT activeInputChanged();
    NotificationCenter::shared().post(QString::fromLatin1(Notifications::ActiveInputChanged));
}

} // namespace tarrow
