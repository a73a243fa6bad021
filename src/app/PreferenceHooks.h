#pragma once

namespace tarrow {

// Connects the settings-layer services to the overlay: the hands-free tip and the permission
// toasts (with their "Open" button view).
void connectPreferenceHooks();

} // namespace tarrow
