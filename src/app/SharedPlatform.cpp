/*
 * Specializes the shared<T>() accessor for each platform-facing service, so each type has one
 * instance for the whole process. Each instance sits in a function-local static, so it is built
 * once, on the first call, with C++11's thread-safe initialization, and every later call returns
 * that same object. Where a real and a simulated backend both exist, platformKind() at that first
 * call picks which one is built, and the choice holds for the rest of the run. Dependencies
 * between services, such as permissions on accessibility and audio, or the URL opener's failure
 * toast on the session manager, are reached through shared<T>() only when used, not while
 * constructing.
 */
#include "app/SharedInstances.h"

#include "account/SessionManager.h"

#include "platform/accessibility/Accessibility.h"
#include "platform/accessibility/linux/AtspiAccessibility.h"
#include "platform/accessibility/sim/SimAccessibility.h"
#include "platform/audio/AudioHardware.h"
#include "platform/audio/SystemSounds.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/audio/linux/PulseSystemSounds.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/audio/sim/SimSystemSounds.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Platform.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/InputPlatform.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "platform/input/sim/SimInputPlatform.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/linux/QtPasteboard.h"
#include "platform/pasteboard/sim/SimPasteboard.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/HapticFeedback.h"
#include "platform/screen/ScreenService.h"
#include "platform/screen/linux/QtScreenService.h"
#include "platform/screen/sim/SimScreenService.h"
#include "platform/system/LidSensor.h"
#include "platform/system/LoginItem.h"
#include "platform/system/Permissions.h"
#include "platform/system/linux/LinuxPermissions.h"
#include "platform/system/linux/LogindLidSensor.h"
#include "platform/system/linux/XdgAutostartLoginItem.h"
#include "platform/system/sim/SimLidSensor.h"
#include "platform/system/sim/SimLoginItem.h"
#include "platform/system/sim/SimPermissions.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"
#include "platform/workspace/ApplicationLauncher.h"
#include "platform/workspace/UrlOpener.h"
#include "platform/workspace/Workspace.h"
#include "platform/workspace/linux/DesktopUrlOpener.h"
#include "platform/workspace/linux/X11Workspace.h"
#include "platform/workspace/linux/XdgApplicationLauncher.h"
#include "platform/workspace/sim/SimApplicationLauncher.h"
#include "platform/workspace/sim/SimUrlOpener.h"
#include "platform/workspace/sim/SimWorkspace.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace tarrow {

namespace {
// A headless machine gets one microphone playing a tone and one output device.
AudioHardware* makeSimHardware()
{
    // Realtime mode is chosen here; the device list is fixed at creation, with nothing added later
    // by this function.
    auto* sim = new SimAudioHardware(SimAudioHardware::Mode::Realtime);
    // The ID returned for the microphone is kept so it can be made the default input below; the
    // speakers' ID is not needed.
    const AudioDeviceID mic =
        sim->addDevice({QStringLiteral("sim-microphone"), QStringLiteral("Sim Microphone"), 1, 0, 48000,
                        false, SimSignal::sine(440, 0.2f)});
    sim->addDevice({QStringLiteral("sim-speakers"), QStringLiteral("Sim Speakers"), 0, 2, 48000, false, {}});
    // Without this call the sim's default input is left to SimAudioHardware itself.
    sim->setDefaultInput(mic);
    return sim;
}
} // namespace

// Held by value, unlike most services below, so C++ destroys it at normal exit in reverse order of
// construction.
template <> Clock& shared<Clock>()
{
    static SystemClock clock;
    return clock;
}

template <> UserDefaults& shared<UserDefaults>()
{
    // GenericConfigLocation is the user's shared config folder, for example ~/.config on a typical
    // Linux desktop, giving ~/.config/TarrowMac/defaults.conf.
    static UserDefaults defaults(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                 QStringLiteral("/TarrowMac/defaults.conf"));
    return defaults;
}

template <> CrashReporter& shared<CrashReporter>()
{
    // Like the clock, a logging implementation held by value, whatever the platform kind.
    static LoggingCrashReporter reporter;
    return reporter;
}

template <> Analytics& shared<Analytics>()
{
    static LoggingAnalytics analytics;
    return analytics;
}

template <> Accessibility& shared<Accessibility>()
{
    // An immediately invoked lambda, so the platform test runs once as part of the static's
    // one-time initialization.
    static Accessibility* accessibility = []() -> Accessibility* {
        if (platformKind() == PlatformKind::Linux) return new AtspiAccessibility;
        return new SimAccessibility;
    }();
    return *accessibility;
}

template <> AudioHardware& shared<AudioHardware>()
{
    // The cast gives both branches of the conditional the common type AudioHardware*. On any kind
    // other than Linux, the simulated hardware from makeSimHardware() is used.
    static AudioHardware* hardware = platformKind() == PlatformKind::Linux
                                         ? static_cast<AudioHardware*>(new PulseAudioHardware)
                                         : makeSimHardware();
    return *hardware;
}

template <> SystemSounds& shared<SystemSounds>()
{
    // The same pattern as the audio hardware: PulseAudio on Linux, the sim otherwise.
    static SystemSounds* sounds = platformKind() == PlatformKind::Linux
                                      ? static_cast<SystemSounds*>(new PulseSystemSounds)
                                      : new SimSystemSounds;
    return *sounds;
}

template <> ApplicationLauncher& shared<ApplicationLauncher>()
{
    static ApplicationLauncher* launcher = []() -> ApplicationLauncher* {
        if (platformKind() == PlatformKind::Linux) return new XdgApplicationLauncher;
        return new SimApplicationLauncher;
    }();
    return *launcher;
}

template <> Workspace& shared<Workspace>()
{
    static Workspace* workspace = []() -> Workspace* {
        // X11Workspace is built with a default-constructed argument.
        if (platformKind() == PlatformKind::Linux) return new X11Workspace({});
        return new SimWorkspace;
    }();
    return *workspace;
}

template <> UrlOpener& shared<UrlOpener>()
{
    // The DesktopUrlOpener gets a callback to run when a link cannot be opened; the other branch
    // has no such callback.
    static UrlOpener* opener = []() -> UrlOpener* {
        // A link that no browser opens says so, rather than doing nothing.
        if (platformKind() == PlatformKind::Linux)
            return new DesktopUrlOpener([](const QUrl&) {
                // shared<SessionManager>() is called inside the callback, so building the opener
                // does not build the session manager; that happens on the first failed open at the
                // latest.
                shared<SessionManager>().showToast(
                    {QStringLiteral("Could Not Open Link"),
                     QStringLiteral("No web browser is set up on this computer to open it."),
                     ToastKind::error, 4.0});
            });
        return new SimUrlOpener;
    }();
    return *opener;
}

template <> InputPlatform& shared<InputPlatform>()
{
    // Both branches are cast to InputPlatform*, so either operand's type can change without
    // breaking the conditional.
    static InputPlatform* instance = platformKind() == PlatformKind::Linux
                                         ? static_cast<InputPlatform*>(new X11InputPlatform())
                                         : static_cast<InputPlatform*>(new SimInputPlatform());
    return *instance;
}

template <> ScreenService& shared<ScreenService>()
{
    // Tests for Sim rather than Linux, so any kind other than Sim gets the Qt screen service. The
    // neighbours do the reverse and fall back to the sim for any kind other than Linux.
    static ScreenService* instance = platformKind() == PlatformKind::Sim
                                         ? static_cast<ScreenService*>(new SimScreenService)
                                         : new QtScreenService;
    return *instance;
}

template <> CompositingWatch& shared<CompositingWatch>()
{
    // Owned by the application so it goes before the display connection does.
    static CompositingWatch* watch = new CompositingWatch(QCoreApplication::instance());
    return *watch;
}

template <> HapticFeedback& shared<HapticFeedback>()
{
    // Like the screen service, chosen by testing for Sim: only the Sim kind gets
    // SimHapticFeedback, every other kind the base HapticFeedback.
    static HapticFeedback* instance = platformKind() == PlatformKind::Sim
                                          ? static_cast<HapticFeedback*>(new SimHapticFeedback)
                                          : new HapticFeedback;
    return *instance;
}

template <> Pasteboard& shared<Pasteboard>()
{
    static Pasteboard* board = []() -> Pasteboard* {
        // QtPasteboard is used only on Linux; any other kind gets SimPasteboard.
        if (platformKind() == PlatformKind::Linux) return new QtPasteboard;
        return new SimPasteboard;
    }();
    return *board;
}

template <> LoginItem& shared<LoginItem>()
{
    static LoginItem* item = []() -> LoginItem* {
        if (platformKind() == PlatformKind::Linux)
            return new XdgAutostartLoginItem(XdgAutostartLoginItem::defaultAutostartDirectory(),
                                             XdgAutostartLoginItem::defaultApplicationId(),
                                             QCoreApplication::applicationFilePath());
        return new SimLoginItem;
    }();
    return *item;
}

template <> LidSensor& shared<LidSensor>()
{
    static LidSensor* sensor = []() -> LidSensor* {
        if (platformKind() == PlatformKind::Linux) return new LogindLidSensor;
        return new SimLidSensor;
    }();
    return *sensor;
}

template <> Permissions& shared<Permissions>()
{
    static Permissions* permissions = []() -> Permissions* {
        if (platformKind() == PlatformKind::Linux)
            return new LinuxPermissions([]() -> Accessibility& { return shared<Accessibility>(); },
                                        []() -> AudioHardware& { return shared<AudioHardware>(); });
        return new SimPermissions;
    }();
    return *permissions;
}

} // namespace tarrow
