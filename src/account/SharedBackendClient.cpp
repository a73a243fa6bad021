/*
 * Holds the process-wide service configuration and backend client as function-local statics, each
 * built on its first call. The client is built from that configuration, a keychain session store
 * and the shared clock.
 */
#include "account/SharedBackendClient.h"

#include "platform/backend/BackendClient.h"
#include "platform/backend/KeychainSessionStore.h"
#include "platform/foundation/Clock.h"
#include "preferences/AppFileManager.h"

#include <QDir>

namespace tarrow {

const BackendConfig& sharedServiceConfig()
{
    static const BackendConfig config = BackendConfig::fromEnvironment(
        QDir(AppFileManager::shared().baseDirectory()).filePath(QStringLiteral("services.json")));
    return config;
}

BackendClient& sharedBackendClient()
{
    static BackendClient* client =
        new BackendClient(sharedServiceConfig(), std::make_unique<KeychainSessionStore>(), Clock::shared());
    return *client;
}

} // namespace tarrow
