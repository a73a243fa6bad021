#include "audio/capture/UIDAudioDeviceCapturer.h"

#include "audio/capture/AudioDeviceQueries.h"

namespace tarrow {

UIDAudioDeviceCapturer::UIDAudioDeviceCapturer(QString uid, AudioHardware& hardware, QObject* parent)
    : FollowingCapturer(hardware, parent), m_uid(std::move(uid))
{
}

UIDAudioDeviceCapturer::~UIDAudioDeviceCapturer()
{
    stopCapture();
}

std::optional<AudioDeviceID> UIDAudioDeviceCapturer::resolveDevice()
{
    return audioDeviceIDForUID(m_hardware, m_uid);
}

bool UIDAudioDeviceCapturer::startCapture(std::function<void(bool)> completion)
{
    if (m_currentCapturer) {
        if (completion) completion(false);
        return false;
    }
    m_carryOver.clear(); // a new run hands out only its own audio
    return beginCapture(std::move(completion));
}

void UIDAudioDeviceCapturer::stopCapture()
{
    dropCapture();
}

} // namespace tarrow
