#include "app/DashboardWiring.h"

#include "app/DictationWiring.h"
#include "pipeline/TranscriptionPipeline.h"

#include "account/ErrorLogger.h"
#include "account/SessionManager.h"
#include "account/SharedBackendClient.h"
#include "glossary/GlossaryService.h"
#include "glossary/TeamGlossaryPreferences.h"
#include "overlay/AlertController.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/telemetry/Analytics.h"
#include "platform/workspace/UrlOpener.h"
#include "preferences/ChangelogPreferences.h"
#include "preferences/ChecklistPreferences.h"
#include "preferences/ConfigManager.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"
#include "ui/dashboard/DashboardModels.h"
#include "ui/dictionary/GlossaryStores.h"

#include <QSysInfo>

namespace tarrow {

DashboardModels& applicationDashboardModels(QObject* owner)
{
    static DashboardModels* models = [owner] {
        auto* glossary = new ServiceGlossaryStores(GlossaryService::shared(), TeamGlossaryPreferences::shared(), owner);
        SessionManager& session = SessionManager::shared();
        return new DashboardModels(
            DashboardModels::Services{
                session, UserPreferences::shared(), ChecklistPreferences::shared(), ChangelogPreferences::shared(),
                PersonalizationPreferences::shared(), LocalTranscriptSaver::shared(), *glossary,
                AlertController::shared(), NotificationCenter::shared(), Pasteboard::general(), Analytics::shared(),
                UrlOpener::shared(), ConfigManager::shared(), Clock::shared(),
                [&session](const ToastRequest& toast) { session.showToast(toast); },
                [](TranscriptItem item) -> QCoro::Task<> { co_await dictationPipeline().retranscribe(std::move(item)); },
                [](ErrorLogEntry entry) {
                    [[maybe_unused]] auto task = [](ErrorLogEntry e) -> QCoro::Task<> {
                        ErrorLogger logger;
                        co_await logger.log(std::move(e));
                    }(std::move(entry));
                },
                [](QString name, Json body) -> QCoro::Task<> {
                    co_await sharedBackendClient().invokeFunction(std::move(name), std::move(body));
                },
                QSysInfo::prettyProductName()},
            owner);
    }();
    return *models;
}

} // namespace tarrow
