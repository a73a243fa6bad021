/*
 * Answers the platform's permission questions on Linux by probing what is present instead of
 * asking for grants. The accessibility backend's answer is combined with a probe of the X display
 * for its input extensions. The microphone counts as authorised when the audio backend lists a
 * device with input channels. Screen capture only requires that a display opens. Both backends are
 * reached through the stored accessor functions on every query. A successful extension probe is
 * cached in an atomic flag, but a failed one is not, so the next call opens the display again.
 */
#include "platform/system/linux/LinuxPermissions.h"

#include "platform/accessibility/Accessibility.h"
#include "platform/audio/AudioHardware.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThreadPool>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace tarrow {

namespace {

// Deleter for the X connection, so every early return in the probes closes the display. It skips
// null because XOpenDisplay returns null when no display can be reached.
struct DisplayCloser
{
    void operator()(Display* d) const
    {
        if (d) XCloseDisplay(d);
    }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// The program is a bare name, searched on PATH later; its arguments are passed unchanged.
struct SettingsProgram
{
    const char* program;
    QStringList arguments;
};

// Fixed programs per page, tried in order; nothing from outside picks them.
QList<SettingsProgram> programsFor(SettingsPane pane)
{
    // Each list is in order of preference, and openSettings stops at the first entry that starts.
    switch (pane) {
    case SettingsPane::microphone:
        return {{"gnome-control-center", {QStringLiteral("sound")}},
                {"systemsettings", {QStringLiteral("kcm_pulseaudio")}},
                {"pavucontrol", {QStringLiteral("--tab=4")}}};
    case SettingsPane::accessibility:
        return {{"gnome-control-center", {QStringLiteral("universal-access")}},
                {"systemsettings", {QStringLiteral("kcm_access")}}};
    case SettingsPane::screenCapture:
        return {{"gnome-control-center", {QStringLiteral("privacy")}},
                {"systemsettings", {QStringLiteral("kcm_screenlocker")}}};
    }
    // Reached only with a value outside the enum; the empty list makes openSettings return false.
    return {};
}

} // namespace

LinuxPermissions::LinuxPermissions(std::function<Accessibility&()> accessibility,
                                   std::function<AudioHardware&()> audio)
    : m_accessibility(std::move(accessibility)), m_audio(std::move(audio))
{
}

bool LinuxPermissions::displayHasInputExtensions()
{
    // Only success is cached, so a display that becomes available later can still pass.
    if (m_inputExtensionsFound.load()) return true;
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display) return false;
    int opcode = 0, event = 0, error = 0;
    // The extension must be present before its version can be queried.
    if (!XQueryExtension(display.get(), "XInputExtension", &opcode, &event, &error)) return false;
    // On input these are the highest version the client speaks (2.2); on output they are the
    // server's. For example, a server at 2.1 fails, while 2.3 or 3.0 passes.
    int major = 2, minor = 2;
    if (XIQueryVersion(display.get(), &major, &minor) != Success || major < 2 || (major == 2 && minor < 2))
        return false;
    int testMajor = 0, testMinor = 0;
    // event and error are reused only as output slots; their values are ignored.
    if (!XTestQueryExtension(display.get(), &event, &error, &testMajor, &testMinor)) return false;
    // Stored only after every check passes. Two threads probing at once would both store the same
    // true.
    m_inputExtensionsFound.store(true);
    return true;
}

bool LinuxPermissions::isAccessibilityTrusted(bool prompt)
{
    // The bus is asked first, so a prompt request reaches the backend even when the display would
    // fail. The display is probed only when the bus says yes.
    const bool bus = m_accessibility().isProcessTrusted(prompt);
    return bus && displayHasInputExtensions();
}

MicrophoneAuthorization LinuxPermissions::microphoneStatus()
{
    // Any device with input channels is enough. A list with only output devices gives
    // notDetermined, never denied.
    for (const AudioDeviceInfo& device : m_audio().devices())
        if (device.inputChannels > 0) return MicrophoneAuthorization::authorized;
    return MicrophoneAuthorization::notDetermined;
}

void LinuxPermissions::requestMicrophoneAccess(std::function<void(bool)> completion)
{
    // No prompt exists here; the answer is the status, found off the caller's thread.
    QThreadPool::globalInstance()->start([this, completion = std::move(completion)] {
        const bool granted = microphoneStatus() == MicrophoneAuthorization::authorized;
        if (completion) completion(granted);
    });
}

bool LinuxPermissions::screenCapturePreflight()
{
    // XOpenDisplay(nullptr) uses the DISPLAY environment variable, and the connection closes again
    // as soon as this returns.
    DisplayHandle display(XOpenDisplay(nullptr));
    return display != nullptr;
}

bool LinuxPermissions::openSettings(SettingsPane pane)
{
    for (const SettingsProgram& candidate : programsFor(pane)) {
        // findExecutable searches PATH and returns an empty string when the program is absent, so
        // missing programs are skipped.
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
        if (path.isEmpty()) continue;
        // Success means only that the process started; its later failure goes unseen. If the start
        // itself fails, the next candidate is tried.
        if (QProcess::startDetached(path, candidate.arguments)) return true;
    }
    return false;
}

} // namespace tarrow
