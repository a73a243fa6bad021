/*
 * Scripted workspace: frontmostApplication returns the running entry whose pid equals the set
 * frontmost pid (0 matches nothing), and launch appends before it signals.
 */
#include "platform/workspace/sim/SimWorkspace.h"

namespace tarrow {

std::optional<RunningApplication> SimWorkspace::frontmostApplication()
{
    for (const auto& app : m_running) {
        if (m_frontmost != 0 && app.pid == m_frontmost) return app;
    }
    return std::nullopt;
}

void SimWorkspace::launch(const RunningApplication& app)
{
    m_running.append(app);
    Q_EMIT didLaunchApplication({{applicationKey, QVariant::fromValue(app)}});
}

} // namespace tarrow
