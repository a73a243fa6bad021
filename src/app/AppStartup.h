#pragma once

#include <functional>

class QQmlEngine;
class QQuickWindow;

namespace tarrow {

class AppViewModel;

// The composition root: creates the shared services in start-up order and connects the hooks
// that lower subsystems expose (toasts, auth events) to the pieces above them.
class AppStartup
{
public:
    // createUpdater is the first of the long-lived services.
    static void createSharedServices(QQmlEngine& engine, std::function<void()> createUpdater);
    // Warms the toast and notch views up once the root view has shown its first page.
    static void prepareOverlaysOnceShown(QQmlEngine& engine, AppViewModel& rootView);
    static constexpr int overlayWarmUpLatestMs = 3000;
    // The warnings found during start-up (showWarningToast) show once the window has drawn its page
    // on screen (Main.qml's pageShown), however long the start-up took.
    static void releaseWarningsOncePageShown(QQuickWindow& window);
    // Restores a kept session; its auth events reach whoever listens by then.
    static void restoreSession();
};

} // namespace tarrow
