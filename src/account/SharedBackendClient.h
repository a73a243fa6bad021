#pragma once

namespace tarrow {

class BackendClient;

// The one hosted-backend client of the process, created on first use (configuration from the
// environment, the session in the keyring). The app shell calls initialize() on it at start-up.
BackendClient& sharedBackendClient();

} // namespace tarrow
