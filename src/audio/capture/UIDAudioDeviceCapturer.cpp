/*
 * Captures one input device chosen by UID through FollowingCapturer. startCapture refuses to start
 * over a running or building capture, then clears carried-over audio and calls beginCapture.
 * deviceResolver builds the device lookup, which during a rebuild falls back to the system default
 * input when the UID no longer resolves. stopCapture and the destructor both end through
 * dropCapture.
 */
#include "audio/capture/UIDAudioDeviceCapturer.h"

#include "audio/capture/AudioDeviceQueries.h"
#include "platform/foundation/Logger.h"

namespace tarrow {

UIDAudioDeviceCapturer::UIDAudioDeviceCapturer(QString uid, AudioHardware& hardware, QObject* parent)
    : FollowingCapturer(hardware, parent), m_uid(std::move(uid))
{
}

UIDAudioDeviceCapturer::~UIDAudioDeviceCapturer()
{
    stopCapture();
}

std::function<std::optional<AudioDeviceID>()> UIDAudioDeviceCapturer::deviceResolver(bool rebuilding) const
{
    // The UID is copied into the lambda, and rebuilding is fixed when the resolver is made.
    return [hardware = &m_hardware, uid = m_uid, rebuilding]() -> std::optional<AudioDeviceID> {
        if (auto device = audioDeviceIDForUID(*hardware, uid)) return device;
        if (!rebuilding) return std::nullopt;
        // The chosen microphone went away mid-recording: the recording goes on from the system
        // default rather than stopping.
        const auto fallback = defaultInputDeviceID(*hardware);
        if (fallback)
            tlog(QStringLiteral(
                     "Chosen microphone %1 is gone; recording goes on from the system default (device %2)")
                     .arg(uid)
                     .arg(*fallback));
        return fallback;
    };
}

bool UIDAudioDeviceCapturer::startCapture(std::function<void(bool)> completion)
{
    // A refused start reports false to the completion before returning.
    if (m_currentCapturer || isBuilding()) {
        if (completion) completion(false);
        return false;
    }
    m_carryOver.clear(); // a new run hands out only its own audio
    beginCapture(std::move(completion));
    return true;
}

void UIDAudioDeviceCapturer::stopCapture()
{
    dropCapture();
}

} // namespace tarrow
