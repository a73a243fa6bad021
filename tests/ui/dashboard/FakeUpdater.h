#pragma once

#include "ui/dashboard/UpdateCheck.h"

namespace tarrow::test {

// Stands in for the shell's updater: an observable "canCheckForUpdates" and a forced check.
class FakeUpdater : public UpdateCheck
{
    Q_OBJECT
public:
    bool canCheckForUpdates() const override { return m_can; }
    void setCanCheck(bool can)
    {
        m_can = can;
        Q_EMIT canCheckForUpdatesChanged();
    }
    void forceCheckForUpdates() override { ++checks; }
    int checks = 0;

private:
    bool m_can = false;
};

} // namespace tarrow::test
