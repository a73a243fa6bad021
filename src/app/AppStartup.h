#pragma once

#include <functional>

class QQmlEngine;

namespace tarrow {

// The composition root: creates the shared services in start-up order and connects the hooks
// that lower subsystems expose (toasts, auth events) to the pieces above them.
class AppStartup
{
public:
    // createUpdater is the first of the long-lived services.
    static void createSharedServices(QQmlEngine& engine, std::function<void()> createUpdater);
    // Restores a kept session; its auth events reach whoever listens by then.
    static void restoreSession();
};

} // namespace tarrow
