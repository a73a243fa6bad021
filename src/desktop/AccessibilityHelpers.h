#pragma once

#include "desktop/AXUIHelpers.h"
#include "models/AppInfo.h"
#include "platform/workspace/Workspace.h"

#include <QCoroTask>
#include <optional>

namespace tarrow {

// The desktop layer's view of the application the user works in: its record, its focused window's
// title, the selected text, and the switches that make Chromium and Electron expose their tree.
class AccessibilityHelpers
{
public:
    AccessibilityHelpers(Workspace& workspace, AXUIHelpers& ax);

    QCoro::Task<std::optional<AppInfo>> getFrontmostAppInfo();
    QCoro::Task<AppInfo> withFocusedWindowTitle(AppInfo info);
    QCoro::Task<std::optional<QString>> getSelectedText();

    // Blocking attribute writes: call them off the main thread.
    bool setManualAccessibility(bool enabled, qint32 pid,
                                const std::optional<QString>& appName = std::nullopt);
    bool enableChromeAccessibility(qint32 pid);

    static bool isElectronApp(const QString& bundleId, const QString& appName);

    Workspace& workspace() const { return m_workspace; }

private:
    Workspace& m_workspace;
    AXUIHelpers& m_ax;
};

} // namespace tarrow
