#pragma once

#include "platform/workspace/Workspace.h"

namespace tarrow {

// Scriptable workspace: tests set the running applications and the one in front, and play
// launches and wakes.
class SimWorkspace final : public Workspace
{
    Q_OBJECT
public:
    using Workspace::Workspace;

    std::optional<RunningApplication> frontmostApplication() override;
    QList<RunningApplication> runningApplications() override { return m_running; }

    void setRunningApplications(QList<RunningApplication> apps) { m_running = std::move(apps); }
    // The frontmost application by pid; 0 means none.
    void setFrontmostPid(qint32 pid) { m_frontmost = pid; }
    // Adds the application to the running list and posts its launch.
    void launch(const RunningApplication& app);
    void wake() { Q_EMIT didWake(); }
    bool isSessionLocked() const override { return m_locked; }
    void setSessionLocked(bool locked) { m_locked = locked; }

private:
    QList<RunningApplication> m_running;
    qint32 m_frontmost = 0;
    bool m_locked = false;
};

} // namespace tarrow
