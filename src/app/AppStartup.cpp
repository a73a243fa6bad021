#include "app/AppStartup.h"

#include "account/AppSessionTasks.h"
#include "account/SessionManager.h"
#include "app/DictationWiring.h"
#include "app/PracticeWiring.h"
#include "app/PreferenceHooks.h"
#include "app/SessionHooks.h"
#include "app/SharedInstances.h"
#include "app/shell/AppViewModel.h"
#include "app/shell/StartupOrder.h"
#include "app/shell/ToastBridge.h"
#include "desktop/hotkeys/KeyboardLayoutDetector.h"
#include "overlay/AlertController.h"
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
#include "ui/auth/AuthSessionGate.h"
#include "ui/auth/AuthVisualCoordinator.h"

#include <QDateTime>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace tarrow {

void AppStartup::createSharedServices(QQmlEngine& engine, std::function<void()> createUpdater)
{
    // The folder layout first: every store and recorder takes its location from it.
    shared<AppFileManager>();
    // The settings are read by nearly everything that follows; load them before the first window.
    shared<UserPreferences>();
    // Toasts, alerts and the notch render in the application's own QML engine.
    createApplicationToasts(engine, shared<CompositingWatch>(), shared<Clock>(), shared<ScreenService>());
    DynamicNotch::installServices({shared<ScreenService>(), shared<Clock>(), shared<HapticFeedback>(), engine,
                                   shared<CompositingWatch>()});

    StartupOrder order;
    order.updater = std::move(createUpdater);
    order.sessionManager = [] {
        SessionManager& session = shared<SessionManager>();
        session.setToastFunction(overlayToast());
    };
    order.activityMonitor = [] {
        shared<ActivityMonitor>();
        shared<LaunchAtLoginManager>();
        connectPreferenceHooks();
        SessionManager& session = shared<SessionManager>();
        // Team policies write their forced settings into the user's preferences.
        session.setUserPreferences(&shared<UserPreferences>());
        // The start-up steps of every app session, and its hourly version check and clean-up.
        shared<AppSessionTasks>();
        connectSessionHooks();
    };
    order.keyboardLayoutDetector = [] { shared<KeyboardLayoutDetector>(); };
    order.transcriptStore = [] {
        // Recordings an earlier run cancelled and left inside their undo window. The marks' file
        // times are compared with the real time, not the application's clock.
        [[maybe_unused]] auto sweep =
            shared<LocalTranscriptSaver>().sweepCancelledRecordings(QDateTime::currentDateTimeUtc());
    };
    // Files from the older Documents folder show from the next start.
    order.migrateLegacyTranscripts = [] { shared<LocalTranscriptSaver>().migrateLegacyTranscripts(); };
    order.run();
    connectDictation();
    // The practice steps, the final screen and the tutorial after onboarding.
    connectOnboardingPractice(engine, shared<Clock>());
    // QML's singletons are the application's instances, installed before the first view loads.
    AlertController::install(engine, shared<AlertController>());
    AuthSessionGate::install(engine, shared<AuthSessionGate>());
    AuthVisualCoordinator::install(engine, shared<AuthVisualCoordinator>());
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
        applicationOverlayQml().prepare(shared<Clock>());
        DynamicNotch::prepare(engine, shared<CompositingWatch>());
    };
    *connection =
        QObject::connect(&rootView, &AppViewModel::stateChanged, &engine, [&rootView, &engine, prepare] {
            if (!rootView.isLoading()) QTimer::singleShot(0, &engine, prepare);
        });
    // A sign-in state that does not settle (no backend answering) delays them no further than this.
    QTimer::singleShot(overlayWarmUpLatestMs, &engine, prepare);
}

void AppStartup::releaseWarningsOncePageShown(QQuickWindow& window)
{
    // Counted from the start, a warning's time ran out while a slow start-up still drew the loader,
    // or before the window was there at all: its time begins with the first frame on screen that
    // holds the page.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&window, connection] {
            if (!*connection || !window.isExposed() || !window.property("pageShown").toBool()) return;
            QObject::disconnect(*connection);
            *connection = {};
            releaseHeldWarnings();
        },
        Qt::QueuedConnection);
}

void AppStartup::restoreSession()
{
    // Its auth events reach the session manager's token cache and the root view.
    [[maybe_unused]] auto restore = sharedBackendClient().initialize();
}

} // namespace tarrow
