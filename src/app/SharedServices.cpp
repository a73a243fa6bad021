/*
 * Provides the process-wide account, preference and glossary services, plus the backend
 * configuration and client, each built once on first use in a function-local static. Asking for a
 * service first builds every shared instance its constructor arguments name.
 * shared<GlossaryService>() can thus build, in turn, the file manager, config, backend client,
 * session manager, team glossary and glossary preferences. A constructor that led back to the very
 * static being initialized would be undefined behaviour, so new dependencies must keep this graph
 * acyclic. sharedBackendClient() is the one client handed to both the session manager and the
 * interaction logger.
 */
#include "app/SharedInstances.h"

#include "account/AppSessionTasks.h"
#include "account/InteractionLogger.h"
#include "account/SessionManager.h"
#include "account/SupabaseSessionManager.h"
#include "account/UploadRetryManager.h"
#include "glossary/AutoDictionaryCachePreferences.h"
#include "glossary/GlossaryPreferences.h"
#include "glossary/GlossaryService.h"
#include "glossary/TeamGlossaryPreferences.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/KeychainSessionStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/LoginItem.h"
#include "platform/system/Permissions.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"
#include "preferences/ActivityMonitor.h"
#include "preferences/AppFileManager.h"
#include "preferences/ChangelogPreferences.h"
#include "preferences/ChecklistPreferences.h"
#include "preferences/LanguageConversionManager.h"
#include "preferences/LaunchAtLoginManager.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/OneTimeEventsPreferences.h"
#include "preferences/PermissionManager.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <memory>

namespace tarrow {

const BackendConfig& sharedServiceConfig()
{
    // The config file sits directly in the app's base directory: a base of /home/u/app gives
    // /home/u/app/services.json. Being const and static, the config is read once and never
    // reloaded.
    static const BackendConfig config = BackendConfig::fromEnvironment(
        QDir(shared<AppFileManager>().baseDirectory()).filePath(QStringLiteral("services.json")));
    return config;
}

BackendClient& sharedBackendClient()
{
    // The client takes ownership of a new KeychainSessionStore and reuses the one shared config
    // and clock.
    static BackendClient* client =
        new BackendClient(sharedServiceConfig(), std::make_unique<KeychainSessionStore>(), shared<Clock>());
    return *client;
}

template <> AppFileManager& shared<AppFileManager>()
{
    // Held by value, and built first by most preference stores here, because they take it as their
    // constructor argument.
    static AppFileManager manager(AppFileManager::systemLocations());
    return manager;
}

template <> UserPreferences& shared<UserPreferences>()
{
    // Takes the file manager, so the first request for user preferences also builds the file
    // manager.
    static UserPreferences prefs(shared<AppFileManager>());
    return prefs;
}

template <> ActivityMonitor& shared<ActivityMonitor>()
{
    // The activity monitor depends only on the shared clock.
    static ActivityMonitor monitor(shared<Clock>());
    return monitor;
}

template <> PersonalizationPreferences& shared<PersonalizationPreferences>()
{
    static PersonalizationPreferences prefs(shared<AppFileManager>());
    return prefs;
}

template <> ChecklistPreferences& shared<ChecklistPreferences>()
{
    static ChecklistPreferences prefs(shared<AppFileManager>());
    return prefs;
}

template <> OneTimeEventsPreferences& shared<OneTimeEventsPreferences>()
{
    // Besides the file manager, it takes the shared clock.
    static OneTimeEventsPreferences prefs(shared<AppFileManager>(), shared<Clock>());
    return prefs;
}

template <> LaunchAtLoginManager& shared<LaunchAtLoginManager>()
{
    // The user defaults go in as a pointer, the preferences and login item as references. All
    // three come from their own shared<T>() statics.
    static LaunchAtLoginManager manager(shared<UserPreferences>(), shared<LoginItem>(),
                                        &shared<UserDefaults>());
    return manager;
}

template <> PermissionManager& shared<PermissionManager>()
{
    // Wraps the platform permissions, which on Linux are LinuxPermissions, with the shared clock.
    static PermissionManager manager(shared<Permissions>(), shared<Clock>());
    return manager;
}

template <> LanguageConversionManager& shared<LanguageConversionManager>()
{
    // The ":/" prefix names a Qt resource, so the spelling table is read from data compiled into
    // the binary, not from disk.
    static LanguageConversionManager manager(QStringLiteral(":/tarrow/american_spellings.json"));
    return manager;
}

template <> OnboardingPreferences& shared<OnboardingPreferences>()
{
    static OnboardingPreferences prefs(shared<AppFileManager>(), shared<UserPreferences>());
    return prefs;
}

template <> ChangelogPreferences& shared<ChangelogPreferences>()
{
    static ChangelogPreferences* prefs = [] {
        // The running application's version is passed in, read from
        // QCoreApplication::applicationVersion().
        auto* p = new ChangelogPreferences(shared<AppFileManager>(), QCoreApplication::applicationVersion());
        // Created on whichever thread asks first, but its queued effects must run on the main one.
        if (auto* app = QCoreApplication::instance(); app && p->thread() != app->thread())
            p->moveToThread(app->thread());
        return p;
    }();
    return *prefs;
}

template <> SessionManager& shared<SessionManager>()
{
    // Built from the single shared backend client, defaults, clock, analytics and crash reporter,
    // plus the bundle version.
    static SessionManager* manager =
        new SessionManager(sharedBackendClient(), shared<UserDefaults>(), shared<Clock>(),
                           shared<Analytics>(), shared<CrashReporter>(), SessionManager::bundleVersion());
    return *manager;
}

template <> SupabaseSessionManager& shared<SupabaseSessionManager>()
{
    // Has no static of its own: it builds the session manager if needed and returns whatever
    // keeper() gives.
    return shared<SessionManager>().keeper();
}

template <> UploadRetryManager& shared<UploadRetryManager>()
{
    static UploadRetryManager* manager =
        new UploadRetryManager(shared<SessionManager>(), shared<SessionManager>().clock());
    return *manager;
}

template <> AppSessionTasks& shared<AppSessionTasks>()
{
    static AppSessionTasks* tasks = new AppSessionTasks(shared<SessionManager>(), shared<UserDefaults>());
    return *tasks;
}

template <> InteractionLogger& shared<InteractionLogger>()
{
    // Shares the backend client with the session manager, but is held by value, unlike the session
    // manager.
    static InteractionLogger logger(sharedBackendClient(), shared<Clock>());
    return logger;
}

template <> TeamGlossaryPreferences& shared<TeamGlossaryPreferences>()
{
    // Gets its backend from the session manager's backend(), not from sharedBackendClient().
    static TeamGlossaryPreferences* store = new TeamGlossaryPreferences(
        shared<SessionManager>().backend(), shared<SessionManager>(), shared<Clock>());
    return *store;
}

template <> AutoDictionaryCachePreferences& shared<AutoDictionaryCachePreferences>()
{
    static AutoDictionaryCachePreferences* store =
        new AutoDictionaryCachePreferences(shared<AppFileManager>().preferencesDirectory());
    return *store;
}

template <> GlossaryPreferences& shared<GlossaryPreferences>()
{
    static GlossaryPreferences* store = new GlossaryPreferences(
        shared<AppFileManager>().preferencesDirectory(), &shared<TeamGlossaryPreferences>());
    return *store;
}

template <> GlossaryService& shared<GlossaryService>()
{
    static GlossaryService* service =
        new GlossaryService(shared<SessionManager>().backend(), shared<SessionManager>(),
                            shared<GlossaryPreferences>(), shared<UserDefaults>(), shared<Clock>());
    return *service;
}

} // namespace tarrow
