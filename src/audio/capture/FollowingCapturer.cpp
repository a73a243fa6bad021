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
    m_currentCapturer.reset();
    QPointer<FollowingCapturer> self(this);
    m_inputStreamVirtualFormatListener = AudioObjectPropertyListener::create(
        m_hardware, *device, AudioProperty::InputStreamFormat, [self, device = *device] {
            tlog(QStringLiteral("virtual format changed %1").arg(device));
            if (self) self->beginCapture({});
        });
    auto capturer = std::make_unique<AudioDeviceCapturer>(m_hardware, *device, *format);
    if (!capturer->startCapture(std::move(completion))) return false;
    m_currentCapturer = std::move(capturer);
    return true;
}

void FollowingCapturer::dropCapture()
{
    m_inputStreamVirtualFormatListener.reset();
    if (m_currentCapturer) m_currentCapturer->stopCapture();
    m_currentCapturer.reset();
}

} // namespace tarrow
