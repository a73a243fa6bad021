#pragma once

#include "desktop/AccessibilityHelpers.h"

#include <QObject>
#include <QThreadPool>

namespace tarrow {

// Switches on the accessibility tree of Chrome, Arc and Electron-style applications: for every
// running application when created and after each wake, and for each application at its launch.
// The switch-ons run one at a time on a background queue.
class ElectronAppManager : public QObject
{
    Q_OBJECT
public:
    ElectronAppManager(Workspace& workspace, AccessibilityHelpers& helpers, QObject* parent = nullptr);
    ~ElectronAppManager() override;

    void enableForRunningApps();
    void handleLaunchedApp(const QVariantMap& userInfo);

    // Blocks until the queued switch-ons are done (tests, shutdown).
    void waitForIdle();

    // One application; `running` is the running list taken when the work was queued.
    bool switchOn(const RunningApplication& app, const QList<RunningApplication>& running);

private:
    void enqueue(const RunningApplication& app, const QList<RunningApplication>& running);

    Workspace& m_workspace;
    AccessibilityHelpers& m_helpers;
    QThreadPool m_accessibilityQueue;
};

} // namespace tarrow
