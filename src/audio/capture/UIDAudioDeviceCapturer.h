#pragma once

#include "audio/capture/FollowingCapturer.h"

namespace tarrow {

// Captures one device named by its UID and follows its format changes.
class UIDAudioDeviceCapturer final : public FollowingCapturer
{
    Q_OBJECT
public:
    UIDAudioDeviceCapturer(QString uid, AudioHardware& hardware, QObject* parent = nullptr);
    ~UIDAudioDeviceCapturer() override;

    bool startCapture(std::function<void(bool)> completion = {}) override;
    void stopCapture() override;
    const QString& uid() const { return m_uid; }

protected:
    std::function<std::optional<AudioDeviceID>()> deviceResolver(bool rebuilding) const override;

private:
    QString m_uid;
};

} // namespace tarrow
