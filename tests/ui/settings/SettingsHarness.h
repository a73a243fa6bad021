/*
 * A QObject that the settings pages' QML tests and the gallery drive. Its constructor sets up the
 * parts that live as long as the harness: a virtual clock, sim event taps behind a hotkey hub, a
 * session manager over a loopback backend, sim audio with three inputs, the sim login item, screen
 * capture and the pasteboard. reset then places new preference stores, a log capture and the
 * launch and microphone managers over a folder. The Q_INVOKABLE factories build new view models,
 * parented to the harness, over whatever stores are current at the time of the call. Toasts from
 * every model are kept as "title / description" strings.
 */
#pragma once

#include "account/SessionManager.h"
#include "audio/devices/MicrophoneManager.h"
#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/audio/sim/SimLevelRecorder.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/MemorySessionStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/sim/SimEventTap.h"
#include "platform/pasteboard/sim/SimPasteboard.h"
#include "platform/system/ScreenCaptureAccess.h"
#include "platform/system/sim/SimLoginItem.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"
#include "preferences/AppFileManager.h"
#include "preferences/LaunchAtLoginManager.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"
#include "ui/settings/MicrophoneCardFactory.h"
#include "ui/settings/NewPersonalizationViewModel.h"
#include "ui/settings/PersonalizationStore.h"
#include "ui/settings/ReferralsViewModel.h"
#include "ui/settings/SettingsViewModel.h"

#include "platform/foundation/NotificationCenter.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tarrow::test {

// What the settings pages' QML tests and pictures drive: stores over a private application folder,
// the pages' view models over them, and the log lines.
// Grants screen capture as told and counts the requests.
class CountingScreenCapture final : public ScreenCaptureAccess
{
public:
    bool preflight() override { return granted; }
    void request() override { ++requests; }
    bool granted = false;
    int requests = 0;
};

// Members are declared so that each is built before anything that takes it: the clock, monitor tap
// and toast list come before the hub, and the session comes before reset uses it in the
// constructor.
class SettingsHarness : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList logLines READ logLines)
    Q_PROPERTY(QStringList toasts READ toasts)
    Q_PROPERTY(QString lastStoredHotkeyLabel READ lastStoredHotkeyLabel)
    Q_PROPERTY(tarrow::HotkeyRecorderHub* hub READ hub CONSTANT)
    Q_PROPERTY(tarrow::SessionManager* session READ session CONSTANT)
public:
    explicit SettingsHarness(QObject* parent = nullptr)
        : QObject(parent), m_hub(
                               [this]() -> std::unique_ptr<EventTap> {
                                   auto tap = std::make_unique<SimEventTap>();
                                   m_tap = tap.get();
                                   return tap;
                               },
                               &m_monitorTap, m_clock,
                               [this](const QString& title, const QString& message) {
                                   m_toasts.append(title + QStringLiteral(" / ") + message);
                               })
    {
        BackendConfig config;
        // The backend points at a loopback URL with a fixed anon key.
        config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        config.anonKey = QStringLiteral("anon");
        m_backend = std::make_unique<BackendClient>(config, std::make_unique<MemorySessionStore>(), m_clock);
        // The defaults file lives in its own temporary folder for the whole life of the harness,
        // apart from the folders reset makes.
        m_defaultsDir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_defaultsDir->filePath(QStringLiteral("defaults.conf")));
        m_session = std::make_unique<SessionManager>(*m_backend, *m_defaults, m_clock, m_analytics,
                                                     m_crashReporter, QStringLiteral("1.0.0"));
        // Three sim inputs; only the first one's id is kept, and it becomes the default input
        // below.
        m_builtIn = m_audio.addDevice({QStringLiteral("alsa_input.pci-0000_00_1f.3.analog-stereo"),
                                       QStringLiteral("Built-in Audio Analog Stereo"),
                                       1,
                                       0,
                                       48000,
                                       false,
                                       {}});
        m_audio.addDevice(
            {QStringLiteral("bluez_input.jabra"), QStringLiteral("Jabra Evolve 65"), 1, 0, 16000, false, {}});
        m_audio.addDevice({QStringLiteral("alsa_input.usb-focusrite"),
                           QStringLiteral("USB Audio Interface"),
                           2,
                           0,
                           48000,
                           false,
                           {}});
        m_audio.setDefaultInput(m_builtIn);
        // The starting level of -20 dB, which the sim level recorders read through the shared
        // script.
        m_level->power = -20.0f;
        // reset comes last, because it needs the session manager and the audio devices set up
        // above.
        reset();
    }

    // A new, empty application folder with new stores; objects handed out before stay valid but
    // belong to the old folder.
    // folder: an application folder of the caller's instead of a new temporary one.
    Q_INVOKABLE void reset(const QString& folder = {})
    {
        QString root = folder;
        if (root.isEmpty()) {
            // Each temporary folder stays in m_dirs until the harness is destroyed, so files of
            // earlier folders remain on disk.
            m_dirs.push_back(std::make_unique<QTemporaryDir>());
            root = m_dirs.back()->path();
        }
        const QDir dir(root);
        m_files = std::make_unique<AppFileManager>(
            AppFileManager::Locations{dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")});
        m_user = std::make_unique<UserPreferences>(*m_files);
        m_personalization = std::make_unique<PersonalizationPreferences>(*m_files);
        m_log.reset(); // one capture at a time: the old one's end restores stdout
        m_log = std::make_unique<LogCapture>();
        // New launch and microphone managers over the new preferences; the sim login item and the
        // sim audio carry over from before.
        m_launch = std::make_unique<LaunchAtLoginManager>(*m_user, m_loginItem);
        m_microphones = std::make_unique<MicrophoneManager>(*m_user, m_audio);
        m_toasts.clear();
        // The team policy is cleared on every reset, with all three flags false.
        m_session->setTeamPolicy(false, false, false);
    }

    Q_INVOKABLE tarrow::SettingsViewModel* settingsViewModel()
    {
        // The slot after the session is the transcript saver, null here, and the microphone
        // manager is the current one.
        SettingsServices services{*m_user,
                                  *m_launch,
                                  m_loginItem,
                                  m_screen,
                                  *m_session,
                                  nullptr,
                                  m_microphones.get(),
                                  [this](const ToastRequest& t) {
                                      m_toasts.append(t.title + QStringLiteral(" / ") + t.description);
                                  }};
        return new SettingsViewModel(services, this);
    }
    Q_INVOKABLE tarrow::MicrophoneCardFactory* microphoneCards()
    {
        // Every recorder made here reads the same shared m_level, so setLevel moves all of their
        // bars.
        return new MicrophoneCardFactory(*m_microphones, *m_user, m_audio, SimLevelRecorder::factory(m_level),
                                         m_clock, this);
    }
    Q_INVOKABLE tarrow::ReferralsViewModel* referralsViewModel()
    {
        ReferralServices services{
            *m_session,
            *m_user,
            m_pasteboard,
            m_clock,
            QStringLiteral("https://tarrow.app"),
            [this](const ToastRequest& t) {
                m_toasts.append(t.title + QStringLiteral(" / ") + t.description);
            },
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            false};
        return new ReferralsViewModel(services, this);
    }
    Q_INVOKABLE void setTeamPolicy(bool privacy, bool noContext)
    {
        // The middle policy flag is always passed as false.
        m_session->setTeamPolicy(privacy, false, noContext);
    }
    Q_INVOKABLE void advance(int ms) { m_clock.advance(ms); }
    Q_INVOKABLE void setLevel(double db) { m_level->power = float(db); }
    Q_INVOKABLE QString defaultInputName()
    {
        const auto id = m_audio.defaultInputDevice();
        // Empty when there is no default input, or when that input has no name.
        return id ? m_audio.deviceName(*id).value_or(QString()) : QString();
    }
    Q_INVOKABLE QString storedMicrophone() const { return m_user->preferences().selectedMicrophoneUID; }
    // False until the hub has made its tap, and again after the tap is destroyed, since m_tap is a
    // QPointer.
    Q_INVOKABLE bool press(int key) { return m_tap && m_tap->press(quint16(key)); }
    Q_INVOKABLE bool release(int key) { return m_tap && m_tap->release(quint16(key)); }
    Q_INVOKABLE bool tapInstalled() const { return m_tap && m_tap->isInstalled(); }
    // The display text of the first stored dictation hotkey.
    QString lastStoredHotkeyLabel() const
    {
        // Empty when no hotkeys are stored.
        return m_user->preferences().hotkeyDataArray.empty()
                   ? QString()
                   : m_user->preferences().hotkeyDataArray.front().displayString();
    }
    Q_INVOKABLE bool loginItemEnabled() const { return m_loginItem.isEnabled(); }
    Q_INVOKABLE int screenCaptureRequests() const { return m_screen.requests; }
    Q_INVOKABLE void postOpenSettingsTab(const QVariant& object)
    {
        QVariantMap info;
        // The "object" key is added only for a valid variant, so a call with no argument posts an
        // empty info map.
        if (object.isValid()) info.insert(QStringLiteral("object"), object);
        NotificationCenter::shared().post(QStringLiteral("OpenSettingsTab"), info);
    }
    QStringList toasts() const { return m_toasts; }
    HotkeyRecorderHub* hub() { return &m_hub; }
    SessionManager* session() { return m_session.get(); }
    VirtualClock& clock() { return m_clock; }

    Q_INVOKABLE tarrow::PersonalizationStore* personalizationStore()
    {
        return new PersonalizationStore(*m_personalization, this);
    }
    Q_INVOKABLE tarrow::NewPersonalizationViewModel* newPersonalizationViewModel()
    {
        return new NewPersonalizationViewModel(*m_user, this);
    }

    // One top-level value of a settings file ("preferences.json", "personalization_preferences.json").
    Q_INVOKABLE QVariant stored(const QString& file, const QString& key) const
    {
        // A missing file reads as "null", and text that does not decode gives an empty object.
        // Both, like a non-object or an absent key, return an invalid QVariant.
        const auto object = json::tryDecode(fileio::readAll(m_files->preferencesFile(file)).value_or("null"));
        if (!object || !object->is_object() || !object->contains(key.toStdString())) return {};
        // The value is wrapped in a one-element array because QJsonDocument parses only an object
        // or an array, so a bare true or number would not parse. value(0) unwraps it again.
        Json wrapped = Json::array({(*object)[key.toStdString()]});
        return QJsonDocument::fromJson(json::encode(wrapped)).array().toVariantList().value(0);
    }
    Q_INVOKABLE bool fileExists(const QString& file) const
    {
        return QFile::exists(m_files->preferencesFile(file));
    }
    Q_INVOKABLE bool removeFile(const QString& file) const
    {
        return QFile::remove(m_files->preferencesFile(file));
    }
    Q_INVOKABLE void setStyleKey(const QString& field, const QString& key)
    {
        m_personalization->update([&](PersonalizationPreferencesData& d) {
            // Only these three field names change anything; any other name leaves the data as it
            // was.
            if (field == QLatin1String("casualMessagingStyle")) d.casualMessagingStyle = key;
            if (field == QLatin1String("workMessagingStyle")) d.workMessagingStyle = key;
            if (field == QLatin1String("emailStyle")) d.emailStyle = key;
        });
    }
    Q_INVOKABLE void setPersonalizationEnabled(bool on)
    {
        m_user->update([on](Preferences& p) { p.personalizationEnabled = on; });
    }

    QStringList logLines() const { return m_log->lines(); }
    Q_INVOKABLE void clearLog() { m_log->clear(); }

    UserPreferences& userPreferences() { return *m_user; }
    PersonalizationPreferences& personalization() { return *m_personalization; }
    // The raw pieces, for hosts that build the pages' models themselves.
    LaunchAtLoginManager& launchAtLogin() { return *m_launch; }
    LoginItem& loginItem() { return m_loginItem; }
    ScreenCaptureAccess& screenCapture() { return m_screen; }
    MicrophoneManager& microphones() { return *m_microphones; }
    AudioHardware& audio() { return m_audio; }
    // Each call returns a factory over the same shared level script.
    LevelRecorderFactory levelRecorders() { return SimLevelRecorder::factory(m_level); }
    Pasteboard& pasteboard() { return m_pasteboard; }
    AppFileManager& files() { return *m_files; }

private:
    VirtualClock m_clock;
    SimEventTap m_monitorTap;
    // Set by the hub's tap factory, and cleared on its own if that tap is destroyed.
    QPointer<SimEventTap> m_tap;
    QStringList m_toasts;
    HotkeyRecorderHub m_hub;
    std::unique_ptr<BackendClient> m_backend;
    std::unique_ptr<QTemporaryDir> m_defaultsDir;
    std::unique_ptr<UserDefaults> m_defaults;
    LoggingAnalytics m_analytics;
    LoggingCrashReporter m_crashReporter;
    std::unique_ptr<SessionManager> m_session;
    SimAudioHardware m_audio;
    AudioDeviceID m_builtIn = 0;
    // Shared with every level recorder handed out, so it outlives recorders that the harness
    // deletes.
    std::shared_ptr<SimLevelScript> m_level = std::make_shared<SimLevelScript>();
    SimLoginItem m_loginItem;
    CountingScreenCapture m_screen;
    SimPasteboard m_pasteboard;
    std::unique_ptr<LaunchAtLoginManager> m_launch;
    std::unique_ptr<MicrophoneManager> m_microphones;
    // Grows by one folder on each reset without a folder argument, and never shrinks.
    std::vector<std::unique_ptr<QTemporaryDir>> m_dirs;
    std::unique_ptr<AppFileManager> m_files;
    std::unique_ptr<UserPreferences> m_user;
    std::unique_ptr<PersonalizationPreferences> m_personalization;
    // Declared last, so it is destroyed first and its capture ends before the stores go away.
    std::unique_ptr<LogCapture> m_log;
};

} // namespace tarrow::test
