#pragma once

#include <QObject>

namespace tarrow::test {

// Stands in for the shell's updater: an observable "canCheckForUpdates" and a forced check.
class FakeUpdater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    bool canCheckForUpdates() const { return m_can; }
    void setCanCheck(bool can)
    {
        m_can = can;
        Q_EMIT canCheckForUpdatesChanged();
    }
    Q_INVOKABLE void forceCheckForUpdates() { ++checks; }
    int checks = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged();

private:
    bool m_can = false;
};

} // namespace tarrow::test
