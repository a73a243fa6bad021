#pragma once

#include "platform/system/Permissions.h"

#include <atomic>
#include <functional>

namespace tarrow {

class Accessibility;
class AudioHardware;

// Linux has no per-application grants. Accessibility trust: the accessibility bus answers and the
// X display offers XInput2 2.2 and XTest (reading keys and synthesizing them). The microphone
// counts as authorised when any input is listed. Screen capture is allowed when a display opens.
// Settings pages open through the first installed program of a fixed list.
class LinuxPermissions final : public Permissions
{
public:
    // The backends are reached only when first needed (the sound server is not contacted at start).
    LinuxPermissions(std::function<Accessibility&()> accessibility, std::function<AudioHardware&()> audio);

    bool isAccessibilityTrusted(bool prompt) override;
    MicrophoneAuthorization microphoneStatus() override;
    void requestMicrophoneAccess(std::function<void(bool)> completion) override;
    bool screenCapturePreflight() override;
    bool openSettings(SettingsPane pane) override;

    // The display's input extensions, checked once they are found.
    bool displayHasInputExtensions();

private:
    std::function<Accessibility&()> m_accessibility;
    std::function<AudioHardware&()> m_audio;
    std::atomic<bool> m_inputExtensionsFound{false};
};

} // namespace tarrow
