#include "account/SharedBackendClient.h"

#include "platform/backend/BackendClient.h"
#include "platform/backend/KeychainSessionStore.h"
#include "platform/foundation/Clock.h"

namespace tarrow {

BackendClient& sharedBackendClient()
{
    static BackendClient* client = new BackendClient(
        BackendConfig::fromEnvironment(), std::make_unique<KeychainSessionStore>(), Clock::shared());
    return *client;
}

} // namespace tarrow
