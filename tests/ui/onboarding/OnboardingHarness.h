/*
 * Assembles the whole onboarding for tests over a private temporary profile: the preference stores
 * write under that directory, sim audio, permissions, event taps, login item and URL opener stand
 * in for the desktop, and a virtual clock drives the timers. Everything is wired into one
 * OnboardingServices, which QML reads through the services property. Members are declared in
 * dependency order, so each is built after the members it takes by reference. The Q_INVOKABLE
 * methods let a test move the clock, change the sim grants and input level, press keys on the
 * monitor's tap, and read back what was stored, reported or toasted.
 */
#pragma once

#include "account/SessionManager.h"
#include "account/UploadRetryManager.h"
#include "account/UserModel.h"
#include "audio/devices/MicrophoneManager.h"
#include "desktop/hotkeys/Hotkey.h"
#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "desktop/hotkeys/TranscriptionState.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/audio/sim/SimLevelRecorder.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/MemorySessionStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/sim/SimEventTap.h"
#include "platform/system/ScreenCaptureAccess.h"
#include "platform/system/sim/SimLoginItem.h"
#include "platform/system/sim/SimPermissions.h"
#include "platform/telemetry/sim/RecordingAnalytics.h"
#include "platform/telemetry/sim/RecordingCrashReporter.h"
#include "platform/workspace/sim/SimUrlOpener.h"
#include "preferences/AppFileManager.h"
#include "preferences/LaunchAtLoginManager.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/PermissionManager.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"
#include "ui/onboarding/AppRelauncher.h"
#include "ui/onboarding/OnboardingServices.h"
#include "ui/onboarding/OnboardingViewModel.h"
#include "ui/onboarding/practice/PracticeDictation.h"
#include "ui/onboarding/practice/PracticeStepServices.h"

#include <QDir>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVariantList>

namespace tarrow::test {

// The practice steps' dictation without a pipeline: counts what the hotkey asked for.
struct CountingPracticeDictation final : PracticeDictation
{
    // How many times the practice steps asked to start and to stop recording.
    int starts = 0;
    int stops = 0;
    // Each call only bumps a counter and nothing records, so practiceStarts shows how often the
    // practice hotkey asked to start.
    void startRecording() override { ++starts; }
    void stopRecording() override { ++stops; }
    // The notch hooks do nothing in the harness.
    void makeNotchControllerIfNeeded() override {}
    void reinstallNotchHandlers() override {}
};

// A whole onboarding over sim backends and a private profile: what the QML tests and the
// screenshot program render. No user is signed in, so answer uploads fail at once and are queued.
class OnboardingHarness : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tarrow::OnboardingServices* services READ services CONSTANT)
public:
    // The permission checks run on the global pool and read this harness's permissions: they end
    // before those go.
    ~OnboardingHarness() override { QThreadPool::globalInstance()->waitForDone(); }

    // personalization: the style store the picker writes to (default: the harness's own).
    explicit OnboardingHarness(QObject* parent = nullptr,
                               PersonalizationPreferences* personalization = nullptr)
        : QObject(parent)
    {
        // Two sim inputs with the built-in one set as the default, so the microphone picker has a
        // choice and a preselected entry. Only the built-in device's ID is kept.
        m_input = m_audio.addDevice(
            {QStringLiteral("built-in"), QStringLiteral("Built-in Microphone"), 1, 0, 48000, false, {}});
        m_audio.addDevice({QStringLiteral("usb"), QStringLiteral("USB Microphone"), 1, 0, 48000, false, {}});
        m_audio.setDefaultInput(m_input);
        // Accessibility starts untrusted, so the permissions step cannot proceed until trust() is
        // called.
        m_permissions.setTrusted(false);
        // Every dependency is a reference to a harness member, so the harness must outlive the
        // services. An outside personalization store replaces only the one the picker writes to;
        // storedWorkStyle and personalizationDone still read the harness's own store.
        OnboardingDependencies deps{m_onboarding,
                                    m_preferences,
                                    personalization ? *personalization : m_personalization,
                                    m_viewModel,
                                    m_analytics,
                                    m_permissions,
                                    m_permissionManager,
                                    m_relauncher,
                                    m_urls,
                                    m_clock,
                                    m_keyMonitor,
                                    NotificationCenter::shared(),
                                    &m_hub,
                                    m_audio,
                                    SimLevelRecorder::factory(m_level),
                                    m_microphones,
                                    [this](const QString& title, const QString& text, NewBarToastType,
                                           double) { m_toasts << title + QStringLiteral(": ") + text; },
                                    [this](QObject* parent) {
                                        // The settings view model is built on demand for whatever
                                        // parent the flow passes in. It reuses the harness's
                                        // preferences, login item, screen-capture check, session
                                        // and microphones; one pointer is null and the last slot
                                        // is left empty.
                                        SettingsServices services{
                                            m_preferences, m_launchAtLogin, m_loginItem,    m_screenCapture,
                                            m_session,     nullptr,         &m_microphones, {}};
                                        return new SettingsViewModel(std::move(services), parent);
                                    },
                                    &m_practice};
        // The services object is a QObject child of the harness, so Qt deletes it with the
        // harness.
        m_services = new OnboardingServices(std::move(deps), this);
    }

    // Set once in the constructor, which matches the CONSTANT property.
    OnboardingServices* services() const { return m_services; }

    // Moves only the virtual clock, so timers, polls and retries built on m_clock fire. The
    // backend client keeps real time.
    Q_INVOKABLE void advance(int ms) { m_clock.advance(ms); }
    // The level script is shared with the recorder factory handed to the services, so the new
    // power reaches the recorders that factory makes.
    Q_INVOKABLE void setLevel(double db) { m_level->power = float(db); }
    Q_INVOKABLE void grantMicrophone() { m_permissions.setMicrophone(MicrophoneAuthorization::authorized); }
    Q_INVOKABLE void trust() { m_permissions.setTrusted(true); }
    // Presses go to the tap the key monitor owns, and the result is whatever the tap returns. The
    // int is narrowed to a 16-bit key code.
    Q_INVOKABLE bool pressKey(int key) { return m_tap->press(quint16(key)); }
    Q_INVOKABLE bool releaseKey(int key) { return m_tap->release(quint16(key)); }
    // Reads the step the onboarding store saved, which can differ from the position the flow
    // shows.
    Q_INVOKABLE int savedStep() const { return int(m_onboarding.currentStep()); }
    Q_INVOKABLE QStringList events() const
    {
        QStringList out;
        // Only the event names, in recording order.
        for (const auto& e : m_analytics.events())
            out << e.name;
        return out;
    }
    Q_INVOKABLE QString storedUseCase() const { return m_preferences.preferences().selectedUseCase; }
    Q_INVOKABLE QString storedWorkStyle() const { return m_personalization.preferences().workMessagingStyle; }
    Q_INVOKABLE bool personalizationDone() const
    {
        return m_personalization.preferences().hasCompletedPersonalizationOnboarding;
    }
    Q_INVOKABLE void setLanguages(const QStringList& codes, bool autoDetect)
    {
        // Codes that appLanguageFromCode does not know are dropped, so an unknown code yields a
        // shorter list rather than an error. The result is then written to disk.
        m_preferences.update([&](Preferences& p) {
            p.isAutoDetectLanguage = autoDetect;
            p.selectedLanguages.clear();
            for (const QString& code : codes)
                if (auto l = appLanguageFromCode(code)) p.selectedLanguages.push_back(*l);
        });
        m_preferences.savePreferences();
    }
    Q_INVOKABLE int practiceStarts() const { return m_dictation.starts; }
    Q_INVOKABLE bool onboardingCompleted() const { return m_onboarding.hasCompletedOnboarding(); }
    Q_INVOKABLE void setStep(int step) { m_onboarding.setCurrentStep(step); }
    Q_INVOKABLE QStringList toasts() const { return m_toasts; }
    // A user whose writes never answer within the shot: the upload stays under way (its retry
    // waits on the virtual clock).
    Q_INVOKABLE void signInUnreachableUser()
    {
        // Only an ID and a first name are set. With a user on m_session, answer uploads go to the
        // backend instead of failing at once.
        UserModel user;
        user.id = QUuid(QStringLiteral("11111111-1111-4111-8111-111111111111"));
        user.firstName = QStringLiteral("Alice");
        m_session.setCurrentUser(user);
    }

private:
    // Used only to build m_backend.
    static BackendConfig unreachableBackend()
    {
        BackendConfig config;
        config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        config.anonKey = QStringLiteral("anon");
        return config;
    }

    // Owns the profile's root directory and removes it with the harness. Because it is declared
    // first, it is destroyed after every member below that writes into it.
    QTemporaryDir m_dir;
    // data, cache and tmp all live under the temporary root, so no real profile is touched.
    AppFileManager m_files{{m_dir.filePath(QStringLiteral("data")), m_dir.filePath(QStringLiteral("cache")),
                            m_dir.filePath(QStringLiteral("tmp"))}};
    UserPreferences m_preferences{m_files};
    OnboardingPreferences m_onboarding{m_files, m_preferences};
    PersonalizationPreferences m_personalization{m_files};
    // Timers, polls and retries run on the virtual clock. Only the backend client gets the system
    // clock.
    VirtualClock m_clock;
    SystemClock m_realClock;
    RecordingAnalytics m_analytics;
    RecordingCrashReporter m_reporter;
    // The session store is in memory, so no session outlives the harness.
    BackendClient m_backend{unreachableBackend(), std::make_unique<MemorySessionStore>(), m_realClock};
    UserDefaults m_defaults{m_dir.filePath(QStringLiteral("defaults.conf"))};
    SessionManager m_session{m_backend,   m_defaults, m_clock,
                             m_analytics, m_reporter, QStringLiteral("1.0.0")};
    UploadRetryManager m_retries{m_session, m_clock};
    OnboardingViewModel m_viewModel{m_preferences, m_session, m_retries, m_reporter, m_analytics};
    SimPermissions m_permissions;
    PermissionManager m_permissionManager{m_permissions, m_clock};
    QStringList m_toasts;
    // The starter always reports success and the quit hook does nothing, so a restart from the
    // permissions step neither launches a process nor ends the test. A failure's title goes into
    // the toasts.
    AppRelauncher m_relauncher{m_clock, [](const QString&, const QStringList&) { return true; }, [] {},
                               [this](const QString& title, const QString&) { m_toasts << title; }};
    SimUrlOpener m_urls;
    TranscriptionState m_state;
    // A QPointer because the tap belongs to the key monitor; it turns null if the monitor destroys
    // it.
    QPointer<SimEventTap> m_tap;
    // The tap is made inside an immediately invoked lambda so its raw pointer lands in m_tap
    // before ownership moves into the monitor. m_tap must be declared above this member, or the
    // assignment would hit an unconstructed object.
    KeyMonitor m_keyMonitor{[this] {
                                auto tap = std::make_unique<SimEventTap>();
                                m_tap = tap.get();
                                return tap;
                            }(),
                            [this] { return currentHotkeys(m_preferences.preferences()); }, m_state, m_clock};
    // The hub makes its own fresh sim taps and is given the monitor's tap, so it must be declared
    // after m_keyMonitor.
    HotkeyRecorderHub m_hub{[] { return std::make_unique<SimEventTap>(); }, &m_keyMonitor.eventTap(), m_clock,
                            [this](const QString& title, const QString&) { m_toasts << title; }};
    SimAudioHardware m_audio;
    std::shared_ptr<SimLevelScript> m_level = std::make_shared<SimLevelScript>();
    MicrophoneManager m_microphones{m_preferences, m_audio};
    // Replaced in the constructor body by the built-in device's ID.
    AudioDeviceID m_input = 0;
    SimLoginItem m_loginItem;
    LaunchAtLoginManager m_launchAtLogin{m_preferences, m_loginItem};
    X11ScreenCaptureAccess m_screenCapture;
    CountingPracticeDictation m_dictation;
    // Practice gets the counting dictation, so the practice pages' recording requests end up in
    // m_dictation.
    PracticeStepServices m_practice{m_preferences, m_keyMonitor, NotificationCenter::shared(), m_dictation};
    // Assigned last in the constructor, after every member the services reference exists.
    OnboardingServices* m_services = nullptr;
};

} // namespace tarrow::test
