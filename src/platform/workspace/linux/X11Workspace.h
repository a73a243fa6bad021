#pragma once

#include "platform/workspace/Workspace.h"
#include "platform/workspace/linux/X11Windows.h"

#include <QSet>

namespace tarrow {

class Clock;
class ClockTimer;

// The X11 desktop: the frontmost application from the window manager's active window, running
// applications from its client list, launches seen as new processes in that list (polled), and
// wake from logind's PrepareForSleep(false).
class X11Workspace final : public Workspace
{
    Q_OBJECT
public:
    explicit X11Workspace(QObject* parent = nullptr);
    X11Workspace(Clock& clock, const QByteArray& displayName, QObject* parent = nullptr);

    std::optional<RunningApplication> frontmostApplication() override;
    QList<RunningApplication> runningApplications() override;

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping);

private:
    void pollLaunches();

    X11Windows m_windows;
    QSet<qint32> m_knownPids;
    ClockTimer* m_poll = nullptr;
};

} // namespace tarrow
