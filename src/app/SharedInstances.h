/*
 * Declares the service locator: a shared<T>() template with no general definition and an explicit
 * specialization for each service, grouped by the file that defines it, plus accessors for the
 * service configuration and the backend client. Only forward declarations appear, so including
 * this header pulls in no service headers; a caller that uses an instance includes that class's
 * own header. Calling shared<T>() for a type not listed here compiles, then fails at link time.
 */
#pragma once

namespace tarrow {

// Forward declarations are enough because every accessor returns a reference. The complete types
// are needed only where an instance is built or its members are used.
class AXGuard;
class BackendClient;
// Declared with the same class-key as its definition. Some compilers warn on a mismatch, and MSVC
// mangles class and struct names differently.
struct BackendConfig;
class AXUIHelpers;
class Accessibility;
class AccessibilityHelpers;
class ActivityMonitor;
class AlertController;
class Analytics;
class AppFileManager;
class AppSessionTasks;
class ApplicationLauncher;
class AudioCaptureManager;
class AudioEffectsPlayer;
class AudioHardware;
class AudioLevelMonitor;
class AuthSessionGate;
class AuthVisualCoordinator;
class AutoDictionaryCachePreferences;
class ChangelogPreferences;
class ChecklistPreferences;
class Clock;
class CompositingWatch;
class CrashReporter;
// Its specialization is declared at the end of this header, apart from the grouped blocks, because
// DictationWiring.cpp defines it.
class DictationWiring;
class ElectronAppManager;
class GlossaryPreferences;
class GlossaryService;
class HapticFeedback;
class InputPlatform;
class InteractionLogger;
class KeyMonitor;
class KeyboardLayoutDetector;
class LanguageConversionManager;
class LaunchAtLoginManager;
class LidSensor;
class LocalTranscriptSaver;
class LoginItem;
class MicrophoneManager;
class OnboardingPreferences;
class OneTimeEventsPreferences;
class OpusRecorder2;
class PasteCoordinator;
class Pasteboard;
class PermissionManager;
class Permissions;
class PersonalizationPreferences;
class PipelineServices;
class ScreenService;
class SessionManager;
class SupabaseSessionManager;
class SystemSounds;
class TeamGlossaryPreferences;
class TranscriptionState;
class UploadRetryManager;
class UrlOpener;
class UserDefaults;
class UserPreferences;
class Workspace;

// The application's one instance of each service, made on first use from the others. Only the
// composition root calls these; every class below it is handed what it uses.
template <typename T> T& shared();

// SharedPlatform.cpp
template <> Clock& shared<Clock>();
template <> UserDefaults& shared<UserDefaults>();
template <> CrashReporter& shared<CrashReporter>();
template <> Analytics& shared<Analytics>();
template <> Accessibility& shared<Accessibility>();
template <> AudioHardware& shared<AudioHardware>();
template <> SystemSounds& shared<SystemSounds>();
template <> ApplicationLauncher& shared<ApplicationLauncher>();
template <> Workspace& shared<Workspace>();
template <> UrlOpener& shared<UrlOpener>();
template <> InputPlatform& shared<InputPlatform>();
template <> ScreenService& shared<ScreenService>();
template <> CompositingWatch& shared<CompositingWatch>();
template <> HapticFeedback& shared<HapticFeedback>();
template <> Pasteboard& shared<Pasteboard>();
template <> LoginItem& shared<LoginItem>();
// The capture manager asks this sensor whether the lid is closed each time it needs to know, not
// once at start.
template <> LidSensor& shared<LidSensor>();
template <> Permissions& shared<Permissions>();

// SharedServices.cpp
template <> AppFileManager& shared<AppFileManager>();
// Several dictation instances read this on every call rather than once, including the key
// monitor's hotkey list and the recorder's auto-mute flag, and the key monitor reacts to its
// change signal.
template <> UserPreferences& shared<UserPreferences>();
template <> ActivityMonitor& shared<ActivityMonitor>();
template <> PersonalizationPreferences& shared<PersonalizationPreferences>();
template <> ChecklistPreferences& shared<ChecklistPreferences>();
template <> OneTimeEventsPreferences& shared<OneTimeEventsPreferences>();
template <> LaunchAtLoginManager& shared<LaunchAtLoginManager>();
template <> PermissionManager& shared<PermissionManager>();
template <> LanguageConversionManager& shared<LanguageConversionManager>();
template <> OnboardingPreferences& shared<OnboardingPreferences>();
template <> ChangelogPreferences& shared<ChangelogPreferences>();
// The pipeline services, the local transcript store and the offline backend wiring all send their
// toasts through this instance's showToast.
template <> SessionManager& shared<SessionManager>();
template <> SupabaseSessionManager& shared<SupabaseSessionManager>();
template <> UploadRetryManager& shared<UploadRetryManager>();
template <> AppSessionTasks& shared<AppSessionTasks>();
template <> InteractionLogger& shared<InteractionLogger>();
template <> TeamGlossaryPreferences& shared<TeamGlossaryPreferences>();
template <> AutoDictionaryCachePreferences& shared<AutoDictionaryCachePreferences>();
template <> GlossaryPreferences& shared<GlossaryPreferences>();
template <> GlossaryService& shared<GlossaryService>();

// SharedDictation.cpp
template <> AudioEffectsPlayer& shared<AudioEffectsPlayer>();
template <> AudioLevelMonitor& shared<AudioLevelMonitor>();
template <> OpusRecorder2& shared<OpusRecorder2>();
template <> MicrophoneManager& shared<MicrophoneManager>();
template <> AudioCaptureManager& shared<AudioCaptureManager>();
template <> TranscriptionState& shared<TranscriptionState>();
// This monitor starts disarmed, and the swallowable keys it watches are refreshed whenever the
// user preferences change.
template <> KeyMonitor& shared<KeyMonitor>();
template <> KeyboardLayoutDetector& shared<KeyboardLayoutDetector>();
template <> AXGuard& shared<AXGuard>();
template <> AXUIHelpers& shared<AXUIHelpers>();
template <> AccessibilityHelpers& shared<AccessibilityHelpers>();
template <> ElectronAppManager& shared<ElectronAppManager>();
template <> PasteCoordinator& shared<PasteCoordinator>();
template <> PipelineServices& shared<PipelineServices>();
template <> LocalTranscriptSaver& shared<LocalTranscriptSaver>();

// SharedViews.cpp
template <> AlertController& shared<AlertController>();
// An explicit specialization must be declared before any use that would otherwise instantiate the
// primary template. Declaring every one here, in one header, meets that rule in each file that
// includes it.
template <> AuthSessionGate& shared<AuthSessionGate>();
template <> AuthVisualCoordinator& shared<AuthVisualCoordinator>();

// The process's service configuration: the environment, then "services.json" in the application
// folder (used only when private to the user), then the built-in defaults. Read once.
const BackendConfig& sharedServiceConfig();
// The one hosted-backend client of the process, created on first use (configuration from the
// environment, the session in the keyring). The app shell calls initialize() on it at start-up.
BackendClient& sharedBackendClient();

// DictationWiring.cpp
template <> DictationWiring& shared<DictationWiring>();

} // namespace tarrow
