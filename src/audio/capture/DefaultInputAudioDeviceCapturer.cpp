/*
 * Captures the system default input through FollowingCapturer. A start registers a listener on the
 * default-input property and begins a build; each default change while capturing begins a rebuild;
 * a stop drops the listener and the capture. m_isCapturing gates both the listener's rebuilds and
 * repeated starts.
 */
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

std::function<std::optional<AudioDeviceID>()> DefaultInputAudioDeviceCapturer::deviceResolver(bool) const
{
    // Ignores the rebuilding flag: a start and a rebuild both resolve the current default, with
    // the hardware pointer copied for the pool thread.
    return [hardware = &m_hardware] { return defaultInputDeviceID(*hardware); };
}

void DefaultInputAudioDeviceCapturer::onBuilt(AudioDeviceID device, const StreamFormat& format)
{
    tlog(QStringLiteral("Default input device changed to %1 with %2").arg(device).arg(format.description()));
}

void DefaultInputAudioDeviceCapturer::onStartLookupFailed()
{
    // A failed lookup while a capture already runs leaves that capture and the listener in place.
    if (m_currentCapturer) return;
    // No device: nothing runs, so nothing should follow the default either.
    tlog(QStringLiteral("❌ Error starting capture"));
    m_defaultInputDeviceListener.reset();
    m_isCapturing = false;
}

bool DefaultInputAudioDeviceCapturer::startCapture(std::function<void(bool)> completion)
{
    Q_ASSERT(isMainThread());
    QPointer<DefaultInputAudioDeviceCapturer> self(this);
    // Created before the already-capturing check, so a repeated start also replaces the
    // registration.
    m_defaultInputDeviceListener = AudioObjectPropertyListener::create(
        m_hardware, kAudioSystemObject, AudioProperty::DefaultInputDevice, [self] {
            if (self && self->m_isCapturing) self->beginCapture({}, true);
        });
    if (m_isCapturing) {
        tlog(QStringLiteral("⚠️ Already capturing"));
        if (completion) completion(true);
        return true;
    }
    m_carryOver.clear(); // a new run hands out only its own audio
    m_isCapturing = true;
    // Logs only when the start succeeded and a current capturer exists, then passes the outcome
    // on.
    beginCapture([self, completion](bool started) {
        if (started && self && self->m_currentCapturer)
            tlog(QStringLiteral("✅ Started capture on device %1").arg(self->m_currentCapturer->deviceID()));
        if (completion) completion(started);
    });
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
