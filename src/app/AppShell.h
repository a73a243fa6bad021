#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace tarrow {

class AppDelegate;
class AppViewModel;
class AppViewServices;
class MenuBarIconSwitch;
class StatusBarModel;
class TrayMenu;
class Updater;
class UpdaterService;
class WindowActivationPolicy;

// The shell of the running program: the updater, the root view's state, the delegate with its one
// quit path, and the tray. Made in main() after the shared services.
class AppShell : public QObject
{
    Q_OBJECT

public:
    explicit AppShell(QQmlApplicationEngine& engine, QObject* parent = nullptr);
    ~AppShell() override;

    // The updater is the first service of the start-up order.
    void createUpdater();
    // The root view's state, listening to the backend's auth events from here on.
    void createRootView();
    // Loads the window, the delegate and the tray. False when the window could not be made.
    // extraProperties: further required properties of Main.qml (the pages' services).
    bool show(const QVariantMap& extraProperties = {});

    AppViewModel& viewModel() { return *m_viewModel; }
    UpdaterService& updaterService() { return *m_updaterService; }
    AppDelegate& delegate() { return *m_delegate; }
    // The dashboard window, once show() has made it.
    QQuickWindow& window();

    // What brings the recording notch controller up with the dictation services (the pipeline's
    // wiring sets it).
    static void setRecordingNotchStarter(std::function<void()> starter);

private:
    void showMenuBarIconIfWanted();
    void logHowToReopen();

    QQmlApplicationEngine& m_engine;
    Updater* m_updater = nullptr;
    UpdaterService* m_updaterService = nullptr;
    // Outlives the engine's objects that use it: the process keeps it.
    AppViewServices* m_services = nullptr;
    AppViewModel* m_viewModel = nullptr;
    std::unique_ptr<WindowActivationPolicy> m_policy;
    AppDelegate* m_delegate = nullptr;
    StatusBarModel* m_statusBar = nullptr;
    TrayMenu* m_tray = nullptr;
    MenuBarIconSwitch* m_menuBarIcon = nullptr;
    QPointer<QQuickWindow> m_window;
};

} // namespace tarrow
