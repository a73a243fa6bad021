#include "audio/capture/FollowingCapturer.h"

#include "audio/capture/AudioServerPool.h"
#include "platform/foundation/Logger.h"

#include <QPointer>

namespace tarrow {

void FollowingCapturer::beginCapture(std::function<void(bool)> completion, bool rebuilding)
{
    const quint64 generation = m_buildGeneration;
    ++m_pendingBuilds;
    QPointer<FollowingCapturer> self(this);
    AudioHardware* hardware = &m_hardware;
    audioServerPool().start(
        [self, generation, hardware, resolve = deviceResolver(rebuilding), completion, rebuilding] {
            const std::optional<AudioDeviceID> device = resolve();
            const std::optional<StreamFormat> format =
                device ? hardware->inputStreamFormat(*device) : std::nullopt;
            runOnMain([self, generation, device, format, completion, rebuilding] {
                const bool current = self && self->m_buildGeneration == generation;
                if (current) --self->m_pendingBuilds;
                if (current && format) {
                    self->build(*device, *format, completion);
                    return;
                }
                if (current && !rebuilding) self->onStartLookupFailed();
                if (completion) completion(false);
            });
        });
}

void FollowingCapturer::build(AudioDeviceID device, const StreamFormat& format,
                              std::function<void(bool)> completion)
{
    onBuilt(device, format);
    // A rebuild while the previous start is still under way reports to that start's caller.
    if (!completion && m_currentCapturer) completion = m_currentCapturer->takePendingCompletion();
    // The old device's last moments belong to the recording too: handed out before the new audio.
    keepRestOfCurrent();
    QPointer<FollowingCapturer> self(this);
    m_inputStreamVirtualFormatListener = AudioObjectPropertyListener::create(
        m_hardware, device, AudioProperty::InputStreamFormat, [self, device] {
            tlog(QStringLiteral("virtual format changed %1").arg(device));
            // A change queued before a stop must not start the capture again.
            if (self && self->m_inputStreamVirtualFormatListener) self->beginCapture({}, true);
        });
    m_captureInterruptedListener = AudioObjectPropertyListener::create(
        m_hardware, device, AudioProperty::CaptureInterrupted, [self, device] {
            if (!self || !self->m_captureInterruptedListener) return;
            tlog(QStringLiteral("Capture on device %1 was ended by the audio server; rebuilding it")
                     .arg(device));
            self->beginCapture({}, true);
        });
    auto capturer = std::make_unique<AudioDeviceCapturer>(m_hardware, device, format);
    if (!capturer->startCapture(std::move(completion))) return;
    m_currentCapturer = std::move(capturer);
}

void FollowingCapturer::keepRestOfCurrent()
{
    if (!m_currentCapturer) return;
    if (auto rest = m_currentCapturer->stopCaptureAndDrain()) m_carryOver.push_back(std::move(*rest));
    m_currentCapturer.reset();
}

void FollowingCapturer::dropCapture()
{
    ++m_buildGeneration;
    m_pendingBuilds = 0;
    m_inputStreamVirtualFormatListener.reset();
    m_captureInterruptedListener.reset();
    keepRestOfCurrent();
}

} // namespace tarrow
