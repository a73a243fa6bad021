#pragma once

#include "audio/devices/IdentifiableAudioDevice.h"
#include "platform/audio/LevelRecorder.h"
#include "platform/foundation/Clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace tarrow {

class AudioHardware;

// A live level meter of the system default input: eight bar heights, a smoothed level in dBFS and
// a verdict on it. For the length of a test it can make another input the system default and gives
// the previous default back on every stop, restart or destruction, also while the switch is still
// settling. Each view that shows a meter owns an instance. Main thread only.
class MicrophoneViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<qreal> audioLevels READ audioLevels NOTIFY audioLevelsChanged)
    Q_PROPERTY(float currentDBLevel READ currentDBLevel NOTIFY currentDBLevelChanged)
    Q_PROPERTY(AudioLevelStatus audioLevelStatus READ audioLevelStatus NOTIFY audioLevelStatusChanged)
    Q_PROPERTY(bool monitoring READ isMonitoring NOTIFY monitoringChanged)

public:
    enum class AudioLevelStatus { good, medium, bad };
    Q_ENUM(AudioLevelStatus)

    static constexpr int kBarCount = 8;
    static constexpr qint64 kTickMs = 50;
    static constexpr qint64 kSwitchSettleMs = 100;

    MicrophoneViewModel(AudioHardware& hardware, LevelRecorderFactory recorders, Clock& clock,
                        QObject* parent = nullptr);
    ~MicrophoneViewModel() override;

    QList<qreal> audioLevels() const;
    float currentDBLevel() const { return m_currentDBLevel; }
    AudioLevelStatus audioLevelStatus() const { return m_audioLevelStatus; }
    bool isMonitoring() const { return m_isMonitoring; }
    // A device switch is made and the recording starts shortly.
    bool isSwitching() const { return m_pendingStart != nullptr; }

    // No device: record the current default input as it is.
    void startMonitoring(const std::optional<IdentifiableAudioDevice>& device);
    // From views: "" for no device, else a stored choice ("uid:…", "meta:defaultInput").
    Q_INVOKABLE void startMonitoring(const QString& deviceId);
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopMonitoring();
    void updateAudioLevels();
    void animateBars(float level);

    static AudioLevelStatus statusFor(float db);
    static float barTarget(float power);

Q_SIGNALS:
    void audioLevelsChanged();
    void currentDBLevelChanged();
    void audioLevelStatusChanged();
    void monitoringChanged();

private:
    void stopRecorder();
    void restoreOriginalDevice();
    void resetBars();

    AudioHardware& m_hardware;
    LevelRecorderFactory m_recorders;
    Clock& m_clock;
    float m_audioLevels[kBarCount];
    float m_currentDBLevel = -160.0f;
    AudioLevelStatus m_audioLevelStatus = AudioLevelStatus::bad;
    std::unique_ptr<LevelRecorder> m_audioRecorder;
    QPointer<ClockTimer> m_timer;
    QPointer<ClockTimer> m_pendingStart;
    bool m_isMonitoring = false;
    std::optional<AudioDeviceID> m_originalDeviceID;
};

} // namespace tarrow
