#pragma once

#include "app/shell/Updater.h"

namespace tarrow {

// A scriptable updater for tests and headless runs: counts its calls; canCheck is set by hand.
class SimUpdater final : public Updater
{
public:
    using Updater::Updater;
    bool canCheckForUpdates() const override { return m_canCheck; }
    void checkForUpdates() override { ++checks; }
    void resetUpdateCycle() override { ++resets; }
    void setCanCheck(bool value)
    {
        if (m_canCheck == value) return;
        m_canCheck = value;
        Q_EMIT canCheckForUpdatesChanged();
    }

    int checks = 0;
    int resets = 0;

private:
    bool m_canCheck = true;
};

} // namespace tarrow
