/*
 * Presents the post-onboarding tutorial panel: show hops to the main thread, and presentPanel
 * builds a panel from the stored shortcut text and use-case answer. It then starts the panel's
 * close timer and queues its placement on the main screen for a later turn.
 */
#include "NotchTutorial.h"

#include "NotchTutorialPanel.h"
#include "platform/foundation/MainThread.h"
#include "platform/screen/ScreenService.h"
#include "preferences/UserPreferences.h"

#include <QPointer>

namespace tarrow {

void NotchTutorial::show(const Services& services, QList<TutorialStep> steps, double duration)
{
    runOnMain([services = &services, steps = std::move(steps), duration] {
        presentPanel(*services, steps, duration);
    });
}

NotchTutorialPanel* NotchTutorial::presentPanel(const Services& services, QList<TutorialStep> steps,
                                                double duration)
{
    const Preferences& prefs = services.preferences.preferences();
    auto* panel = new NotchTutorialPanel(std::move(steps), duration,
                                         {prefs.hotkeyData.displayString(), prefs.selectedUseCase},
                                         services.overlay, services.clock, services.launcher);
    panel->setupContent();
    panel->startTimer();
    // The guard lets the queued placement skip a panel that is destroyed or already closing by the
    // time it runs.
    QPointer<NotchTutorialPanel> guard(panel);
    ScreenService* screens = &services.screens;
    runOnMain(
        [guard, screens] {
            if (!guard || guard->closing()) return;
            const auto screen = screens->mainScreen();
            if (!screen) return;
            guard->placeOn(*screen, screen->geometry);
            guard->showWithoutFocus();
        },
        panel);
    return panel;
}

} // namespace tarrow
