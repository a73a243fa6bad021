#pragma once

namespace tarrow {

class BackendClient;
struct BackendConfig;

// The process's service configuration: the environment, then "services.json" in the application
// folder (used only when private to the user), then the built-in defaults. Read once.
const BackendConfig& sharedServiceConfig();

// The one hosted-backend client of the process, created on first use (configuration from the
// environment, the session in the keyring). The app shell calls initialize() on it at start-up.
BackendClient& sharedBackendClient();

} // namespace tarrow
