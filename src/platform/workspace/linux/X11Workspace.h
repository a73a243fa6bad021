#pragma once

#include "platform/workspace/Workspace.h"
#include "platform/workspace/linux/X11Windows.h"

#include <QSet>

namespace tarrow {

class Clock;
class ClockTimer;

// The X11 desktop: the frontmost application from the window manager's active window, running
// applications from its client list, launches seen as new processes in that list (polled), and
// wake from logind's PrepareForSleep(false), the session lock from logind's LockedHint.
class X11Workspace final : public Workspace
{
    Q_OBJECT
public:
    X11Workspace(Clock& clock, const QByteArray& displayName, QObject* parent = nullptr);

    std::optional<RunningApplication> frontmostApplication() override;
    QList<RunningApplication> runningApplications() override;
    bool isSessionLocked() const override { return m_locked; }

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping);
    void onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated);

private:
    void pollLaunches();
    void watchSession(const QString& path);
    void readLockedHint();

    X11Windows m_windows;
    QSet<qint32> m_knownPids;
    ClockTimer* m_poll = nullptr;
    QString m_sessionPath;
    bool m_locked = false;
};

} // namespace tarrow
