#pragma once

#include <functional>

namespace tarrow {

enum class MicrophoneAuthorization { notDetermined, restricted, denied, authorized };

// The settings pages that can grant what dictation needs.
enum class SettingsPane { microphone, accessibility, screenCapture };

// The grants the operating system gives this process. The checks may block (a bus lookup, a
// display connection): call them off the main thread where a pause would show.
class Permissions
{
public:
    virtual ~Permissions() = default;

    // May this process read other applications' elements and synthesize input? With prompt, also
    // asks the desktop to turn accessibility on (the answer still says how things are now).
    virtual bool isAccessibilityTrusted(bool prompt) = 0;
    virtual MicrophoneAuthorization microphoneStatus() = 0;
    // Asks for microphone access; completion gets the outcome on an arbitrary thread.
    virtual void requestMicrophoneAccess(std::function<void(bool granted)> completion) = 0;
    // Whether a screen capture would be allowed now, without asking.
    virtual bool screenCapturePreflight() = 0;
    // Opens the desktop's page for a grant; false when no settings program is installed.
    virtual bool openSettings(SettingsPane pane) = 0;
};

} // namespace tarrow
