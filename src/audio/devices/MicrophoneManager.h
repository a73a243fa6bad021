#pragma once

#include "audio/capture/AudioObjectPropertyListener.h"
#include "audio/devices/IdentifiableAudioDevice.h"

#include <QHash>
#include <QObject>
#include <atomic>
#include <vector>

namespace tarrow {

class UserPreferences;

// The microphone choice: the devices that can be chosen, the entry in use and its persistence as
// "selectedMicrophoneUID". Main thread only, except the AirPods flag. The device list and names are
// read on the audio device queue and applied here when they come: the UI thread never waits on the
// audio server, and activeInput stays absent until the first list has come.
class MicrophoneManager : public QObject
{
    Q_OBJECT
public:
    MicrophoneManager(UserPreferences& preferences, AudioHardware& hardware, QObject* parent = nullptr);
    // Waits for the device jobs queued so far (its own and the meters' give-backs): they use the
    // hardware, which its owner may destroy next.
    ~MicrophoneManager() override;

    const std::vector<IdentifiableAudioDevice>& availableInputs() const { return m_availableInputs; }
    const std::optional<IdentifiableAudioDevice>& activeInput() const { return m_activeInput; }
    bool isRefreshing() const { return m_isRefreshing; }
    AudioHardware& hardware() const { return m_hardware; }

    // Set when the user switches to AirPods; the dictation controller reads and clears it.
    bool shouldWarnAboutAirPods() const { return m_shouldWarnAboutAirPods.load(); }
    void setShouldWarnAboutAirPods(bool warn) { m_shouldWarnAboutAirPods = warn; }

    // Reads the device list again; availableInputs and activeInput change when it has come.
    void refreshInputs();
    // From the last device list: a device's name (none when unknown or unnamed), the display
    // name of an entry ("Auto Detect", the device's name, else its UID), the default input's name.
    std::optional<QString> deviceName(const QString& uid) const;
    QString displayName(const IdentifiableAudioDevice& device) const;
    const std::optional<QString>& defaultInputName() const { return m_defaultInputName; }
    void setInput(const IdentifiableAudioDevice& device, bool persist);
    void migrateSelectedMicrophonePreference();

Q_SIGNALS:
    // Emitted on every assignment, also when the value did not change.
    void availableInputsChanged();
    void activeInputChanged();
    // Device names or the default input's name may have changed.
    void deviceNamesChanged();

private:
    struct DeviceSnapshot
    {
        std::vector<AudioDeviceInfo> devices;
        std::optional<QString> defaultInputName;
    };
    void readDevices(bool reassign);
    void applyDevices(const DeviceSnapshot& snapshot, bool reassign);
    void assignActiveInput(const IdentifiableAudioDevice& device);
    void storeChoice(const QString& id);

    UserPreferences& m_userPreferences;
    AudioHardware& m_hardware;
    std::vector<IdentifiableAudioDevice> m_availableInputs;
    std::optional<IdentifiableAudioDevice> m_activeInput;
    bool m_isRefreshing = false;
    std::atomic<bool> m_shouldWarnAboutAirPods{false};
    QHash<QString, QString> m_names; // UID to name, from the last device list
    std::optional<QString> m_defaultInputName;
    std::unique_ptr<AudioObjectPropertyListener> m_observer;
    std::unique_ptr<AudioObjectPropertyListener> m_defaultObserver;
};

} // namespace tarrow
