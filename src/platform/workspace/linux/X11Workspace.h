#pragma once

#include "platform/input/linux/X11Display.h"
#include "platform/workspace/Workspace.h"
#include "platform/workspace/linux/X11Windows.h"

#include <QSet>
#include <memory>

class QSocketNotifier;

namespace tarrow {

// The X11 desktop: the frontmost application from the window manager's active window, running
// applications from its client list, launches seen as new processes in that list (read again when
// the window manager changes it, told by an X event on a connection of its own: no polling, so an
// idle desktop never wakes it), wake from logind's PrepareForSleep(false), the session lock from
// logind's LockedHint.
class X11Workspace final : public Workspace
{
    Q_OBJECT
public:
    explicit X11Workspace(const QByteArray& displayName, QObject* parent = nullptr);
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    QList<RunningApplication> runningApplications() override;
    bool isSessionLocked() const override { return m_locked; }

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping);
    void onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated);

private:
    void watchClientList(const QByteArray& displayName);
    void onWatchReadable();
    void readLaunches();
    void watchSession(const QString& path);
    void readLockedHint();

    X11Windows m_windows;
    QSet<qint32> m_knownPids;
    X11Display m_watch;
    unsigned long m_clientListAtom = 0;
    std::unique_ptr<QSocketNotifier> m_watchNotifier; // goes before its connection closes
    QString m_sessionPath;
    bool m_locked = false;
};

} // namespace tarrow
