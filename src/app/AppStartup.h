#pragma once

class QQmlEngine;

namespace tarrow {

// The composition root: creates the shared services in start-up order and connects the hooks
// that lower subsystems expose (toasts, auth events) to the pieces above them.
class AppStartup
{
public:
    static void createSharedServices(QQmlEngine& engine);
    // Restores a kept session; its auth events reach whoever listens by then.
    static void restoreSession();
};

} // namespace tarrow
