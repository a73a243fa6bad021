#include "audio/capture/DefaultInputAudioDeviceCapturer.h"

#include "audio/capture/AudioDeviceQueries.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"

#include <QPointer>

namespace tarrow {

DefaultInputAudioDeviceCapturer::DefaultInputAudioDeviceCapturer(AudioHardware& hardware, QObject* parent)
    : FollowingCapturer(hardware, parent)
{
}

DefaultInputAudioDeviceCapturer::~DefaultInputAudioDeviceCapturer()
{
    Q_ASSERT(isMainThread());
    stopCapture();
}

std::optional<AudioDeviceID> DefaultInputAudioDeviceCapturer::resolveDevice()
{
    return defaultInputDeviceID(m_hardware);
}

void DefaultInputAudioDeviceCapturer::onBuilt(AudioDeviceID device, const StreamFormat& format)
{
    tlog(QStringLiteral("Default input device changed to %1 with %2").arg(device).arg(format.description()));
}

bool DefaultInputAudioDeviceCapturer::startCapture(std::function<void(bool)> completion)
{
    Q_ASSERT(isMainThread());
    QPointer<DefaultInputAudioDeviceCapturer> self(this);
    m_defaultInputDeviceListener = AudioObjectPropertyListener::create(
        m_hardware, kAudioSystemObject, AudioProperty::DefaultInputDevice, [self] {
            if (self && self->m_isCapturing) self->beginCapture({});
        });
    if (m_isCapturing) {
        tlog(QStringLiteral("⚠️ Already capturing"));
        if (completion) completion(true);
        return true;
    }
    m_carryOver.clear(); // a new run hands out only its own audio
    if (!beginCapture(std::move(completion))) {
        // No device or a refused start: nothing runs, so nothing should follow the default either.
        tlog(QStringLiteral("❌ Error starting capture"));
        m_defaultInputDeviceListener.reset();
        return false;
    }
    m_isCapturing = true;
    tlog(QStringLiteral("✅ Started capture on device %1").arg(m_currentCapturer->deviceID()));
    return true;
}

void DefaultInputAudioDeviceCapturer::stopCapture()
{
    Q_ASSERT(isMainThread());
    if (!m_isCapturing) return;
    m_defaultInputDeviceListener.reset();
    dropCapture();
    m_isCapturing = false;
    tlog(QStringLiteral("🛑 Stopped audio capture"));
}

} // namespace tarrow
