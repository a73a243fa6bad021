/*
 * Builds the process-wide dashboard models, the hotkey recorder hub and the settings-page models
 * from the shared services. Each accessor keeps its object in a function-local static initialised
 * on the first call. The owner passed on that call becomes the Qt parent, and owners passed later
 * are ignored. Callbacks wired here reach the session's toasts, the dictation pipeline and the
 * backend client through shared lookups when they run. applicationDashboardPages goes through
 * applicationRecorderHub, so the settings page and any other caller share the same hub.
 */
#include "app/DashboardWiring.h"

#include "app/DashboardPages.h"
#include "app/DictationWiring.h"
#include "app/PreferenceHooks.h"
#include "app/shell/ToastBridge.h"
#include "pipeline/TranscriptionPipeline.h"

#include "account/ErrorLogger.h"
#include "account/SessionManager.h"
#include "app/SharedInstances.h"
#include "audio/devices/MicrophoneManager.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "glossary/GlossaryService.h"
#include "glossary/TeamGlossaryPreferences.h"
#include "overlay/AlertController.h"
#include "overlay/NewGlobalShowToast.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/audio/AudioHardware.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/BackendConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ProductAddresses.h"
#include "platform/input/InputPlatform.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/system/LoginItem.h"
#include "platform/system/ScreenCaptureAccess.h"
#include "platform/telemetry/Analytics.h"
#include "platform/workspace/UrlOpener.h"
#include "preferences/ChangelogPreferences.h"
#include "preferences/ChecklistPreferences.h"
#include "preferences/ConfigManager.h"
#include "preferences/LaunchAtLoginManager.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"
#include "ui/dashboard/DashboardModels.h"
#include "ui/dictionary/GlossaryStores.h"

#include <QSysInfo>

namespace tarrow {

DashboardModels& applicationDashboardModels(QObject* owner)
{
    // The lambda runs only on the first call, so owner here is the first caller's owner.
    static DashboardModels* models = [owner] {
        // Parented to owner directly; the models only hold a reference to these stores.
        auto* glossary =
            new ServiceGlossaryStores(shared<GlossaryService>(), shared<TeamGlossaryPreferences>(), owner);
        SessionManager& session = shared<SessionManager>();
        return new DashboardModels(
            DashboardModels::Services{session, shared<UserPreferences>(), shared<ChecklistPreferences>(),
                                      shared<ChangelogPreferences>(), shared<PersonalizationPreferences>(),
                                      shared<LocalTranscriptSaver>(), *glossary, shared<AlertController>(),
                                      NotificationCenter::shared(), shared<Pasteboard>(), shared<Analytics>(),
                                      shared<UrlOpener>(), applicationConfigManager(), shared<Clock>(),
                                      [&session](const ToastRequest& toast) { session.showToast(toast); },
                                      [](TranscriptItem item) -> QCoro::Task<> {
                                          co_await dictationPipeline().retranscribe(std::move(item));
                                      },
                                      [](ErrorLogEntry entry) {
                                          // The entry is moved into an inner coroutine that is
                                          // started here; the callback returns without waiting for
                                          // it, and the logger lives in that coroutine's frame
                                          // across its await.
                                          [[maybe_unused]] auto task = [](ErrorLogEntry e) -> QCoro::Task<> {
                                              ErrorLogger logger(sharedBackendClient(), shared<Clock>());
                                              co_await logger.log(std::move(e));
                                          }(std::move(entry));
                                      },
                                      [](QString name, Json body) -> QCoro::Task<> {
                                          // Name and body are moved straight into the shared
                                          // backend client's function call; the returned task
                                          // completes when that call does.
                                          co_await sharedBackendClient().invokeFunction(std::move(name),
                                                                                        std::move(body));
                                      },
                                      QSysInfo::prettyProductName()},
            owner);
    }();
    return *models;
}

HotkeyRecorderHub& applicationRecorderHub(QObject* owner)
{
    // Made on the first call; later owners are ignored. The hub gets a factory for a swallow-all
    // event tap, made when it asks, and the key monitor's own tap. Its error messages show as
    // 4-second error toasts.
    static HotkeyRecorderHub* hub =
        new HotkeyRecorderHub([] { return shared<InputPlatform>().createSwallowAllEventTap(); },
                              &shared<KeyMonitor>().eventTap(), shared<Clock>(),
                              [](const QString& title, const QString& message) {
                                  applicationToasts().showToast(title, message, NewBarToastType::error, 4.0);
                              },
                              owner);
    return *hub;
}

DashboardPages& applicationDashboardPages(QObject* owner)
{
    static DashboardPages* pages = [owner] {
        // Static because SettingsServices keeps a reference to it beyond this lambda.
        static X11ScreenCaptureAccess screenCapture;
        SessionManager& session = shared<SessionManager>();
        // Looks the session up at each toast rather than capturing it.
        ToastFunction toast = [](const ToastRequest& request) {
            shared<SessionManager>().showToast(request);
        };
        return new DashboardPages(
            DashboardPages::Services{
                SettingsServices{shared<UserPreferences>(), shared<LaunchAtLoginManager>(),
                                 shared<LoginItem>(), screenCapture, session, &shared<LocalTranscriptSaver>(),
                                 &shared<MicrophoneManager>(), toast, sharedServiceConfig().offline},
                ReferralServices{session,
                                 shared<UserPreferences>(),
                                 shared<Pasteboard>(),
                                 shared<Clock>(),
                                 ProductAddresses::current().websiteRoot,
                                 toast,
                                 {},
                                 sharedServiceConfig().offline},
                shared<PersonalizationPreferences>(), applicationRecorderHub(owner),
                shared<MicrophoneManager>(), shared<AudioHardware>(), defaultLevelRecorderFactory()},
            owner);
    }();
    return *pages;
}

} // namespace tarrow
