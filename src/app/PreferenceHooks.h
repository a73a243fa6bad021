#pragma once

namespace tarrow {

// Connects the settings-layer services to the overlay (the hands-free tip and the permission
// toasts with their "Open" button view) and the remote configuration to the backend client.
void connectPreferenceHooks();

class ConfigManager;
// The application's remote configuration, querying through the shared backend client.
ConfigManager& applicationConfigManager();

} // namespace tarrow
