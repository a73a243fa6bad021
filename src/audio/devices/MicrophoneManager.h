#pragma once

#include "audio/capture/AudioObjectPropertyListener.h"
#include "audio/devices/IdentifiableAudioDevice.h"

#include <QObject>
#include <atomic>
#include <vector>

namespace tarrow {

class UserPreferences;

// The microphone choice: the devices that can be chosen, the entry in use and its persistence as
// "selectedMicrophoneUID". Main thread only, except the AirPods flag.
class MicrophoneManager : public QObject
{
    Q_OBJECT
public:
    static MicrophoneManager& shared();
    MicrophoneManager(UserPreferences& preferences, AudioHardware& hardware, QObject* parent = nullptr);

    const std::vector<IdentifiableAudioDevice>& availableInputs() const { return m_availableInputs; }
    const std::optional<IdentifiableAudioDevice>& activeInput() const { return m_activeInput; }
    bool isRefreshing() const { return m_isRefreshing; }
    AudioHardware& hardware() const { return m_hardware; }

    // Set when the user switches to AirPods; the dictation controller reads and clears it.
    bool shouldWarnAboutAirPods() const { return m_shouldWarnAboutAirPods.load(); }
    void setShouldWarnAboutAirPods(bool warn) { m_shouldWarnAboutAirPods = warn; }

    void refreshInputs();
    void setInput(const IdentifiableAudioDevice& device, bool persist);
    void migrateSelectedMicrophonePreference();

Q_SIGNALS:
    // Emitted on every assignment, also when the value did not change.
    void availableInputsChanged();
    void activeInputChanged();

private:
    void assignActiveInput(const IdentifiableAudioDevice& device);
    void storeChoice(const QString& id);

    UserPreferences& m_userPreferences;
    AudioHardware& m_hardware;
    std::vector<IdentifiableAudioDevice> m_availableInputs;
    std::optional<IdentifiableAudioDevice> m_activeInput;
    bool m_isRefreshing = false;
    std::atomic<bool> m_shouldWarnAboutAirPods{false};
    std::unique_ptr<AudioObjectPropertyListener> m_observer;
};

} // namespace tarrow
