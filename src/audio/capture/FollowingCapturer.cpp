#include "audio/capture/FollowingCapturer.h"

#include "platform/foundation/Logger.h"

#include <QPointer>

namespace tarrow {

bool FollowingCapturer::beginCapture(std::function<void(bool)> completion)
{
    const auto device = resolveDevice();
    const auto format = device ? m_hardware.inputStreamFormat(*device) : std::nullopt;
    if (!format) {
        if (completion) completion(false);
        return false;
    }
    onBuilt(*device, *format);
    // A rebuild while the previous start is still under way reports to that start's caller.
    if (!completion && m_currentCapturer) completion = m_currentCapturer->takePendingCompletion();
    // The old device's last moments belong to the recording too: handed out before the new audio.
    keepRestOfCurrent();
    QPointer<FollowingCapturer> self(this);
    m_inputStreamVirtualFormatListener = AudioObjectPropertyListener::create(
        m_hardware, *device, AudioProperty::InputStreamFormat, [self, device = *device] {
            tlog(QStringLiteral("virtual format changed %1").arg(device));
            // A change queued before a stop must not start the capture again.
            if (self && self->m_inputStreamVirtualFormatListener) self->beginCapture({});
        });
    auto capturer = std::make_unique<AudioDeviceCapturer>(m_hardware, *device, *format);
    if (!capturer->startCapture(std::move(completion))) return false;
    m_currentCapturer = std::move(capturer);
    return true;
}

void FollowingCapturer::keepRestOfCurrent()
{
    if (!m_currentCapturer) return;
    if (auto rest = m_currentCapturer->stopCaptureAndDrain()) m_carryOver.push_back(std::move(*rest));
    m_currentCapturer.reset();
}

void FollowingCapturer::dropCapture()
{
    m_inputStreamVirtualFormatListener.reset();
    keepRestOfCurrent();
}

} // namespace tarrow
