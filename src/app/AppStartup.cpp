#include "app/AppStartup.h"

#include "account/AppSessionTasks.h"
#include "account/SessionManager.h"
#include "account/SharedBackendClient.h"
#include "app/DictationWiring.h"
#include "app/PracticeWiring.h"
#include "app/PreferenceHooks.h"
#include "app/SessionHooks.h"
#include "app/shell/AppViewModel.h"
#include "app/shell/StartupOrder.h"
#include "app/shell/ToastBridge.h"
#include "desktop/hotkeys/KeyboardLayoutDetector.h"
#include "overlay/OverlayQml.h"
#include "overlay/notch/DynamicNotch.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Clock.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/HapticFeedback.h"
#include "platform/screen/ScreenService.h"
#include "preferences/ActivityMonitor.h"
#include "preferences/AppFileManager.h"
#include "preferences/LaunchAtLoginManager.h"
#include "preferences/UserPreferences.h"

#include <QQmlEngine>
#include <QTimer>

#include <memory>

namespace tarrow {

void AppStartup::createSharedServices(QQmlEngine& engine, std::function<void()> createUpdater)
{
    // The folder layout first: every store and recorder takes its location from it.
    AppFileManager::shared();
    // The settings are read by nearly everything that follows; load them before the first window.
    UserPreferences::shared();
    // Toasts, alerts and the notch render in the application's own QML engine.
    createApplicationToasts(engine);
    DynamicNotch::installServices({ScreenService::shared(), Clock::shared(), HapticFeedback::shared(), engine,
                                   CompositingWatch::shared()});

    StartupOrder order;
    order.updater = std::move(createUpdater);
    order.sessionManager = [] {
        SessionManager& session = SessionManager::shared();
        session.setToastFunction(overlayToast());
    };
    order.activityMonitor = [] {
        ActivityMonitor::shared();
        LaunchAtLoginManager::shared();
        connectPreferenceHooks();
        SessionManager& session = SessionManager::shared();
        // Team policies write their forced settings into the user's preferences.
        session.setUserPreferences(&UserPreferences::shared());
        // The start-up steps of every app session, and its hourly version check and clean-up.
        AppSessionTasks::shared();
        connectSessionHooks();
    };
    order.keyboardLayoutDetector = [] { KeyboardLayoutDetector::shared(); };
    order.transcriptStore = [] { LocalTranscriptSaver::shared(); };
    // Files from the older Documents folder show from the next start.
    order.migrateLegacyTranscripts = [] { LocalTranscriptSaver::shared().migrateLegacyTranscripts(); };
    order.run();
    connectDictation();
    // The practice steps, the final screen and the tutorial after onboarding.
    connectOnboardingPractice(engine, Clock::shared());
}

void AppStartup::prepareOverlaysOnceShown(QQmlEngine& engine, AppViewModel& rootView)
{
    // The first toast and notch would otherwise compile their views and start the graphics stack
    // while the user waits. Their unseen first frames compete with the window's own first frame and
    // page for the same cores, so they wait until the root view has settled on its page.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto prepare = [&engine, connection] {
        if (!*connection) return;
        QObject::disconnect(*connection);
        *connection = {};
        applicationOverlayQml().prepare(Clock::shared());
        DynamicNotch::prepare(engine, CompositingWatch::shared());
    };
    *connection =
        QObject::connect(&rootView, &AppViewModel::stateChanged, &engine, [&rootView, &engine, prepare] {
            if (!rootView.isLoading()) QTimer::singleShot(0, &engine, prepare);
        });
    // A sign-in state that does not settle (no backend answering) delays them no further than this.
    QTimer::singleShot(overlayWarmUpLatestMs, &engine, prepare);
}

void AppStartup::restoreSession()
{
    // Its auth events reach the session manager's token cache and the root view.
    [[maybe_unused]] auto restore = sharedBackendClient().initialize();
}

} // namespace tarrow
