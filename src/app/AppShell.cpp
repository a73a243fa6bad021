/*
 * Builds the running program's shell around the QML engine. show uses m_updater, m_updaterService
 * and m_viewModel, so createUpdater and createRootView must run before it. The updater and the
 * root view's state are parented to the engine, and SharedAppViewServices forwards the root view's
 * needs to the process's shared instances. show loads Main.qml with these objects as initial
 * properties, wires the delegate to the window's hiding, then builds the status bar model, the
 * tray menu and the tray-icon switch. A static notch starter runs when the dictation services
 * start.
 */
#include "app/AppShell.h"

#include "account/SessionManager.h"
#include "app/DashboardPages.h"
#include "app/DashboardWiring.h"
#include "app/DictationWiring.h"
#include "app/PreferenceHooks.h"
#include "app/SharedInstances.h"
#include "app/WindowActivationPolicy.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppViewModel.h"
#include "app/shell/AppViewServices.h"
#include "app/shell/HiddenWindowTrim.h"
#include "app/shell/MenuBarIconSwitch.h"
#include "app/shell/ShellQml.h"
#include "app/shell/StatusBarModel.h"
#include "app/shell/TerminationSignals.h"
#include "app/shell/ToastBridge.h"
#include "app/shell/TrayMenu.h"
#include "app/shell/VersionCheckUpdater.h"
#include "audio/devices/MicrophoneManager.h"
#include "desktop/ElectronAppManager.h"
#include "desktop/PasteCoordinator.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "glossary/AutoDictionaryCachePreferences.h"
#include "glossary/GlossaryPreferences.h"
#include "glossary/GlossaryService.h"
#include "glossary/TeamGlossaryPreferences.h"
#include "overlay/NewGlobalShowToast.h"
#include "pipeline/TranscriptionPipeline.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/ProductAddresses.h"
#include "platform/foundation/UserDefaults.h"
#include "preferences/ConfigManager.h"
#include "preferences/LaunchAtLoginManager.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/PermissionManager.h"
#include "preferences/UserPreferences.h"

#include "ui/dashboard/DashboardModels.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>

namespace tarrow {

namespace {

// Holds the notch starter in a function-local static, so setRecordingNotchStarter can set it
// without any instance; while it is empty, startDictationServices calls nothing.
std::function<void()>& notchStarter()
{
    static std::function<void()> starter;
    return starter;
}

// The root view's needs, served by the shared services of the process.
class SharedAppViewServices final : public AppViewServices
{
public:
    bool sessionStarted() const override { return shared<SessionManager>().sessionStarted(); }
    void startSession(const QUuid& userId) override { shared<SessionManager>().startSession(userId); }
    QCoro::Task<> endSession() override { return shared<SessionManager>().endSession(); }

    // Asks for at most one row with this id, sent without braces. An empty array means there is no
    // row, while a reply that is not an array throws decodingFailed instead of counting as absent.
    QCoro::Task<bool> userRowExists(QUuid userId) override
    {
        BackendQuery query = sharedBackendClient().from(QStringLiteral("users"));
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("id"), userId.toString(QUuid::WithoutBraces))
            .limit(1);
        const Json rows = co_await query.execute();
        if (!rows.is_array()) throw NetworkError::decodingFailed();
        co_return !rows.empty();
    }

    QCoro::Task<> refreshSession() override { co_await sharedBackendClient().refreshSession(); }

    QCoro::Task<> loadConfig() override { return applicationConfigManager().loadConfig(); }

    // The shared instances are reached in this order before the permission check runs and the
    // notch starter, if set, is called. The check's task is not awaited.
    void startDictationServices() override
    {
        shared<MicrophoneManager>();
        shared<KeyMonitor>();
        shared<ElectronAppManager>();
        shared<LaunchAtLoginManager>();
        shared<PermissionManager>();
        shared<GlossaryPreferences>();
        shared<AutoDictionaryCachePreferences>();
        shared<TeamGlossaryPreferences>();
        shared<GlossaryService>();
        [[maybe_unused]] auto permissions = shared<PermissionManager>().checkPermissions();
        if (notchStarter()) notchStarter()();
    }

    QCoro::Task<> signOut(QString scope) override { return sharedBackendClient().signOut(scope); }
    void showToast(const ToastRequest& toast) override { shared<SessionManager>().showToast(toast); }
    QString supportEmail() const override { return ProductAddresses::current().supportEmail; }
};

// Awaits the session's version check, then reports whether a newer version exists and the latest
// version, with an empty string when the session has none.
QCoro::Task<VersionCheckUpdater::Result> checkPublishedVersions()
{
    SessionManager& session = shared<SessionManager>();
    co_await session.checkAppVersion();
    co_return VersionCheckUpdater::Result{session.hasNewerVersion(),
                                          session.latestVersion().value_or(QString())};
}

} // namespace

AppShell::AppShell(QQmlApplicationEngine& engine, QObject* parent) : QObject(parent), m_engine(engine) {}

AppShell::~AppShell() = default;

QQuickWindow& AppShell::window()
{
    return *m_window;
}

void AppShell::setRecordingNotchStarter(std::function<void()> starter)
{
    notchStarter() = std::move(starter);
}

void AppShell::createUpdater()
{
    auto toast = [](const ToastRequest& request) { shared<SessionManager>().showToast(request); };
    // Owned by the engine, like the root view's state: the window's bindings read them until the
    // engine has taken the window down.
    m_updater = new VersionCheckUpdater(checkPublishedVersions, toast, shared<UserDefaults>(),
                                        shared<Clock>(), &m_engine);
    m_updaterService = new UpdaterService(*m_updater, shared<UserDefaults>(), shared<Clock>(), &m_engine);
}

void AppShell::createRootView()
{
    registerShellQmlTypes();
    // m_services has no parent and AppShell never deletes it, so it outlives the engine-owned view
    // model that calls it.
    m_services = new SharedAppViewServices();
    m_viewModel = new AppViewModel(*m_services, shared<OnboardingPreferences>(), shared<Clock>(), &m_engine);
    connect(&sharedBackendClient(), &BackendClient::authStateChanged, m_viewModel,
            &AppViewModel::handleAuthEvent);
    // The hotkeys open the microphone only for a signed-in user whose app session runs; signing
    // out (or an expired session) disarms them again.
    connect(m_viewModel, &AppViewModel::stateChanged, this, [this] {
        // The hotkeys are armed only when both conditions hold: a user who is signed in but whose
        // session has not started leaves them off.
        shared<KeyMonitor>().setArmed(m_viewModel->isAuthenticated() &&
                                      shared<SessionManager>().sessionStarted());
    });
}

bool AppShell::show(const QVariantMap& extraProperties)
{
    // Closing the last window must not end the process, because the program keeps running in the
    // tray; the delegate's requestQuit is the way out.
    QApplication::setQuitOnLastWindowClosed(false);
    m_policy = std::make_unique<WindowActivationPolicy>();
    m_delegate = new AppDelegate(
        *m_policy, [] { return shared<SessionManager>().endSession(); }, [] { QCoreApplication::quit(); },
        shared<Clock>(), this);
    routeTerminationSignals(*m_delegate);

    QVariantMap properties = extraProperties;
    properties.insert(
        {{QStringLiteral("appView"), QVariant::fromValue(m_viewModel)},
         {QStringLiteral("updater"), QVariant::fromValue(m_updaterService)},
         {QStringLiteral("dashboardModels"), QVariant::fromValue(&applicationDashboardModels(&m_engine))},
         {QStringLiteral("dashboardPages"),
          QVariant::fromValue<QObject*>(&applicationDashboardPages(&m_engine))}});
    m_engine.setInitialProperties(properties);
    // If loading fails, or the first root object is not a QQuickWindow, m_window stays null and
    // show returns false before the delegate's launch calls and the tray are set up.
    m_engine.load(QUrl(QStringLiteral("qrc:/Tarrow/App/Main.qml")));
    const auto roots = m_engine.rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.constFirst());
    if (!m_window) return false;
    m_policy->setWindow(m_window);
    // Closing the window hides it (the program does not quit on its last window): that is the
    // moment to become a tray-only program.
    connect(m_window, &QWindow::visibleChanged, m_delegate, [this](bool visible) {
        // The switch to tray-only happens only when a window with the regular policy is hidden
        // while the program is neither quitting nor recreating the window; hides during either of
        // those pass through.
        if (!visible && m_policy->policy() == ActivationPolicy::Policy::regular &&
            !m_delegate->isQuitting() && !m_policy->recreating()) {
            m_delegate->applicationShouldTerminateAfterLastWindowClosed();
            logHowToReopen();
        }
    });
    // Closed to the tray, the window gives back what only drawing needs.
    new HiddenWindowTrim(*m_window, shared<Clock>(), this);
    m_delegate->applicationWillFinishLaunching();
    m_delegate->applicationDidFinishLaunching();

    StatusBarModel::Dependencies deps;
    // Each dependency reads the shared services when it is called, so the menu shows the current
    // user and devices each time it is built.
    deps.currentUser = []() -> std::optional<StatusBarModel::SignedInUser> {
        const auto& user = shared<SessionManager>().currentUser();
        if (!user) return std::nullopt;
        return StatusBarModel::SignedInUser{user->firstName, user->wordsSpoken};
    };
    deps.availableInputs = [] { return shared<MicrophoneManager>().availableInputs(); };
    deps.activeInput = [] { return shared<MicrophoneManager>().activeInput(); };
    deps.setInput = [](const IdentifiableAudioDevice& entry) {
        shared<MicrophoneManager>().setInput(entry, true);
    };
    // From the last device list: building the menu never waits on the audio server.
    deps.deviceName = [](const QString& uid) { return shared<MicrophoneManager>().deviceName(uid); };
    // An empty string stands for no previous transcript.
    deps.previousTranscript = [] { return dictationPipeline().previousTranscript().value_or(QString()); };
    deps.pasteText = [](const QString& text) {
        // The paste task is not awaited, so the menu action returns at once.
        [[maybe_unused]] auto task = shared<PasteCoordinator>().pasteText(text);
    };
    deps.openDashboard = [this] { m_delegate->reopen(); };
    // Quit goes through the delegate's quit path instead of ending the application directly.
    deps.quit = [this] { m_delegate->requestQuit(); };
    m_statusBar = new StatusBarModel(std::move(deps), shared<UserPreferences>(), this);
    m_tray = new TrayMenu(*m_statusBar, *m_updater, this);
    m_menuBarIcon = new MenuBarIconSwitch(shared<UserDefaults>(), this);
    connect(m_menuBarIcon, &MenuBarIconSwitch::changed, this, &AppShell::showMenuBarIconIfWanted);
    // Runs once now for the stored setting, and again on each change through the connection above.
    showMenuBarIconIfWanted();
    // A toast at the top right goes lower rather than over the window's title-bar buttons and its
    // top row (the announcement's close button), or over the tray icon.
    applicationToasts().setKeepClear([this] {
        QList<QRect> clear;
        if (m_window && m_window->isVisible()) {
            const QRect frame = m_window->frameGeometry();
            // The height reaches through the title bar into the page: a frame top of 100 and a
            // client top of 130 give 130 - 100 + 48 = 78 pixels, the 30-pixel title bar plus the
            // 48-pixel top row.
            constexpr int topRow = 48;
            clear << QRect(frame.left(), frame.top(), frame.width(),
                           m_window->geometry().top() - frame.top() + topRow);
        }
        // An empty icon geometry adds no area to keep clear.
        if (const QRect icon = m_tray->iconGeometry(); !icon.isEmpty()) clear << icon;
        return clear;
    });
    return true;
}

// Shows or hides the tray icon to match the switch. Wanting an icon on a desktop without a system
// tray only logs, and turning the icon off may log how to reopen.
void AppShell::showMenuBarIconIfWanted()
{
    const bool wanted = m_menuBarIcon->isOn();
    if (wanted && !QSystemTrayIcon::isSystemTrayAvailable())
        tlog(QStringLiteral("[Tray] No system tray on this desktop; the window stays the way in"));
    m_tray->setVisible(wanted);
    if (!wanted) logHowToReopen();
}

void AppShell::logHowToReopen()
{
    // Without an icon in a tray the closed window has no way back but a second launch, which hands
    // "Open Dashboard" to this instance.
    if ((m_window && m_window->isVisible()) || m_delegate->isQuitting()) return;
    // A visible tray icon on a desktop that has a tray is a way back, so nothing is logged.
    if (m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()) return;
    tlog(QStringLiteral("[Shell] The window is closed and no tray icon is shown: Tarrow keeps running; "
                        "start it again to reopen the dashboard"));
}

} // namespace tarrow
