/*
 * Turns on the accessibility tree of browsers and Electron-style applications by writing
 * attributes on their application elements, always from one background thread. The constructor
 * connects the launch and wake notifications and also queues every running application at once.
 * Each queued job calls switchOn with a copy of the running list taken when it was queued.
 * switchOn picks the browser path (enhanced interface on the browser's process, then manual
 * accessibility) or the Electron path (manual accessibility alone), and does nothing for any other
 * application.
 */
#include "desktop/ElectronAppManager.h"

#include "platform/foundation/Logger.h"

#include <QCoreApplication>

namespace tarrow {

ElectronAppManager::ElectronAppManager(Workspace& workspace, AccessibilityHelpers& helpers, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_helpers(helpers)
{
    m_accessibilityQueue.setMaxThreadCount(1); // serial, in the order work was handed over
    m_accessibilityQueue.setObjectName(QStringLiteral("com.tarrowmac.accessibilityQueue"));
    connect(&m_workspace, &Workspace::didLaunchApplication, this, &ElectronAppManager::handleLaunchedApp);
    // The first pass over running applications happens here; the wake connection below repeats it
    // after each wake.
    enableForRunningApps();
    connect(&m_workspace, &Workspace::didWake, this, &ElectronAppManager::enableForRunningApps);
}

ElectronAppManager::~ElectronAppManager()
{
    // Each queued job captures this and uses m_helpers, so destruction waits until every job has
    // finished.
    m_accessibilityQueue.waitForDone();
}

void ElectronAppManager::waitForIdle()
{
    m_accessibilityQueue.waitForDone();
}

void ElectronAppManager::enqueue(const RunningApplication& app, const QList<RunningApplication>& running)
{
    // The application record and the list are captured by value, so the job does not depend on the
    // caller's containers after enqueue returns.
    m_accessibilityQueue.start([this, app, running] { switchOn(app, running); });
}

void ElectronAppManager::enableForRunningApps()
{
    const auto running = m_workspace.runningApplications();
    for (const auto& app : running)
        enqueue(app, running);
}

void ElectronAppManager::handleLaunchedApp(const QVariantMap& userInfo)
{
    const QVariant value = userInfo.value(Workspace::applicationKey);
    // Only a value stored exactly as RunningApplication is accepted; a value of another type, even
    // one that converts, is ignored.
    if (!value.canConvert<RunningApplication>() ||
        value.metaType() != QMetaType::fromType<RunningApplication>())
        return;
    enqueue(value.value<RunningApplication>(), m_workspace.runningApplications());
}

bool ElectronAppManager::switchOn(const RunningApplication& app, const QList<RunningApplication>& running)
{
    const QString bundle = app.bundleIdentifier.value_or(QString());
    const QString name = app.localizedName.value_or(QString());
    const bool chrome =
        bundle == QLatin1String("com.google.Chrome") || name == QLatin1String("Google Chrome");
    // The second browser name is matched only by its localized name. The lookup below takes the
    // first running entry that matches, and that entry's pid gets the enhanced-interface write.
    if (chrome || name == QLatin1String("Arc")) {
        const RunningApplication* browser = nullptr;
        for (const auto& candidate : running) {
            const bool match = chrome ? (candidate.localizedName == QStringLiteral("Google Chrome") ||
                                         candidate.bundleIdentifier == QStringLiteral("com.google.Chrome"))
                                      : candidate.localizedName == QStringLiteral("Arc");
            if (match) {
                browser = &candidate;
                break;
            }
        }
        if (!browser) {
            tlog(QStringLiteral("Chrome is not running"));
            return false;
        }
        // Both writes must succeed: first the browser process's write, then manual accessibility
        // on the queued application's own pid.
        if (!m_helpers.enableChromeAccessibility(browser->pid)) return false;
        return m_helpers.setManualAccessibility(true, app.pid, name);
    }
    if (AccessibilityHelpers::isElectronApp(bundle, name))
        return m_helpers.setManualAccessibility(true, app.pid, name);
    return false;
}

} // namespace tarrow
