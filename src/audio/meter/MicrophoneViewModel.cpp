#include "audio/meter/MicrophoneViewModel.h"

#include "audio/capture/AudioServerPool.h"
#include "platform/audio/AudioHardware.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace tarrow {

MicrophoneViewModel::MicrophoneViewModel(AudioHardware& hardware, LevelRecorderFactory recorders,
                                         Clock& clock, QObject* parent)
    : QObject(parent), m_hardware(hardware), m_recorders(std::move(recorders)), m_clock(clock)
{
    std::fill(std::begin(m_audioLevels), std::end(m_audioLevels), 0.1f);
}

MicrophoneViewModel::~MicrophoneViewModel()
{
    stopMonitoring();
}

QList<qreal> MicrophoneViewModel::audioLevels() const
{
    return QList<qreal>(std::begin(m_audioLevels), std::end(m_audioLevels));
}

void MicrophoneViewModel::startMonitoring(const QString& deviceId)
{
    if (deviceId.isEmpty()) {
        startMonitoring(std::optional<IdentifiableAudioDevice>());
        return;
    }
    const auto device = IdentifiableAudioDevice::deserialize(deviceId);
    if (!device) {
        // A choice we cannot read picks no device: the running test ends, nothing is switched.
        stopMonitoring();
        return;
    }
    startMonitoring(device);
}

void MicrophoneViewModel::startMonitoring(const std::optional<IdentifiableAudioDevice>& device)
{
    // A settling switch counts as running: its delayed start is cancelled and its device given back.
    if (m_isMonitoring || isSwitching()) stopMonitoring();
    const quint64 attempt = ++m_attempt;
    QPointer<MicrophoneViewModel> self(this);
    if (!device) {
        // A device given back a moment ago must be the default before the current default is recorded.
        if (m_restoring == 0) {
            startRecording();
            return;
        }
        m_switchPending = true;
        audioDeviceQueue().async([self, attempt] {
            runOnMain([self, attempt] {
                if (self && self->m_attempt == attempt) self->onSwitched(false, true);
            });
        });
        return;
    }
    // The switch runs on the device queue, in order with every give-back before and after it.
    m_switchPending = true;
    const bool byUid = device->type() == IdentifiableAudioDevice::DeviceReferenceType::uid;
    audioDeviceQueue().async(
        [self, attempt, hardware = &m_hardware, state = m_switch, byUid, uid = device->uid()] {
            const std::optional<AudioDeviceID> original = hardware->defaultInputDevice();
            const std::optional<AudioDeviceID> target = byUid ? hardware->deviceForUID(uid) : original;
            const bool switched = target && hardware->setDefaultInputDevice(*target) == kAudioOK;
            if (switched && !state->original)
                state->original = original; // the first switch knows the real one
            runOnMain([self, attempt, switched] {
                if (self && self->m_attempt == attempt) self->onSwitched(switched, switched);
            });
        });
}

void MicrophoneViewModel::onSwitched(bool settle, bool record)
{
    m_switchPending = false;
    if (!record) return; // no such device, or the system refused it: nothing to test
    if (!settle) {
        startRecording();
        return;
    }
    m_pendingStart = m_clock.singleShot(kSwitchSettleMs, this, [this] { startRecording(); });
}

void MicrophoneViewModel::startRecording()
{
    if (m_isMonitoring) return;
    if (m_pendingStart) {
        m_pendingStart->deleteLater();
        m_pendingStart = nullptr;
    }
    auto recorder = m_recorders ? m_recorders() : nullptr;
    QString error = QStringLiteral("no recorder");
    if (!recorder || !recorder->start(&error)) {
        tlog(QStringLiteral("Could not start audio recorder: ") + error);
        // Nothing will stop a test that never ran: give a switched device back now.
        restoreOriginalDevice();
        return;
    }
    m_audioRecorder = std::move(recorder);
    m_isMonitoring = true;
    m_timer = m_clock.repeating(kTickMs, this, [this] { updateAudioLevels(); });
    emit monitoringChanged();
}

void MicrophoneViewModel::stopMonitoring()
{
    if (!m_isMonitoring && !isSwitching()) return;
    const bool wasMonitoring = m_isMonitoring;
    ++m_attempt; // a switch still under way reports to nobody
    m_switchPending = false;
    stopRecorder();
    m_isMonitoring = false;
    resetBars();
    restoreOriginalDevice();
    if (wasMonitoring) emit monitoringChanged();
}

void MicrophoneViewModel::stopRecorder()
{
    if (m_audioRecorder) m_audioRecorder->stop();
    m_audioRecorder.reset();
    for (QPointer<ClockTimer>* timer : {&m_timer, &m_pendingStart}) {
        if (!*timer) continue;
        (*timer)->stop();
        (*timer)->deleteLater();
        *timer = nullptr;
    }
}

// Queued behind the switch it undoes, so it also gives back a switch that has not landed yet; it
// runs when this model is already gone too.
void MicrophoneViewModel::restoreOriginalDevice()
{
    ++m_restoring;
    QPointer<MicrophoneViewModel> self(this);
    audioDeviceQueue().async([self, hardware = &m_hardware, state = m_switch] {
        if (const auto original = std::exchange(state->original, std::nullopt))
            hardware->setDefaultInputDevice(*original); // a device gone meanwhile stays gone
        runOnMain([self] {
            if (self) --self->m_restoring;
        });
    });
}

void MicrophoneViewModel::resetBars()
{
    std::fill(std::begin(m_audioLevels), std::end(m_audioLevels), 0.1f);
    emit audioLevelsChanged();
}

MicrophoneViewModel::AudioLevelStatus MicrophoneViewModel::statusFor(float db)
{
    if (db > -40.0f) return AudioLevelStatus::good;
    if (db > -50.0f) return AudioLevelStatus::medium;
    return AudioLevelStatus::bad; // NaN too: every comparison with it is false
}

float MicrophoneViewModel::barTarget(float power)
{
    return std::min(1.0f, std::max(0.1f, (power + 50.0f) / 40.0f));
}

void MicrophoneViewModel::updateAudioLevels()
{
    if (!m_audioRecorder || !m_isMonitoring) return;
    if (const QString failure = m_audioRecorder->failure(); !failure.isEmpty()) {
        tlog(QStringLiteral("Audio recorder stopped: ") + failure);
        stopMonitoring();
        return;
    }
    const float power = m_audioRecorder->averagePower();
    m_currentDBLevel = 0.2f * power + 0.8f * m_currentDBLevel;
    emit currentDBLevelChanged();
    const AudioLevelStatus status = statusFor(m_currentDBLevel);
    if (status != m_audioLevelStatus) {
        m_audioLevelStatus = status;
        emit audioLevelStatusChanged();
    }
    animateBars(barTarget(power));
}

void MicrophoneViewModel::animateBars(float level)
{
    for (float& bar : m_audioLevels) {
        const float r = float(QRandomGenerator::global()->bounded(0.1)) - 0.05f;
        const float t = std::max(0.05f, level + r);
        bar = 0.4f * bar + 0.6f * t;
        emit audioLevelsChanged();
    }
}

} // namespace tarrow
