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
// settling. Each view that shows a meter owns an instance. Main thread only: the default input is
// read, switched and given back on the audio device queue, in order, so the UI never waits on the
// audio server.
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
    // A device switch is under way or made, and the recording starts shortly.
    bool isSwitching() const { return m_switchPending || m_pendingStart != nullptr; }

    // No device: record the current default input as it is. With a device, the test starts once the
    // switch has been made and has settled; an unknown device, or one the system refuses, tests nothing.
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
    void onSwitched(bool settle, bool record);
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
    // The default input to give back; touched only on the audio device queue.
    struct Switch
    {
        std::optional<AudioDeviceID> original;
    };
    std::shared_ptr<Switch> m_switch = std::make_shared<Switch>();
    bool m_switchPending = false; // queued, its answer not back yet
    quint64 m_attempt = 0;        // a later start or a stop makes an answer under way stale
    int m_restoring = 0;          // give-backs queued and not yet done
};

} // namespace tarrow
