#pragma once

#include <functional>

namespace tarrow {

// The long-lived services a launch brings up before the first window, in their fixed order: the
// updater before the session manager, the transcript store loaded before older transcripts move
// into its folder. Each step only touches (creates) its service.
struct StartupOrder
{
    std::function<void()> updater;
    std::function<void()> sessionManager;
    std::function<void()> activityMonitor;
    std::function<void()> keyboardLayoutDetector;
    std::function<void()> transcriptStore;
    std::function<void()> migrateLegacyTranscripts;

    void run() const
    {
        for (const auto* step : {&updater, &sessionManager, &activityMonitor, &keyboardLayoutDetector,
                                 &transcriptStore, &migrateLegacyTranscripts})
            if (*step) (*step)();
    }
};

} // namespace tarrow
