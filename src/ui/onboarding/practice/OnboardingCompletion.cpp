/*
 * Installs the onboarding store's tutorial hook, which restores the notch handlers and then queues
 * the tutorial with the given steps and seconds.
 */
#include "OnboardingCompletion.h"

#include "PracticeDictation.h"

namespace tarrow {

void connectTutorialToOnboarding(OnboardingPreferences& onboarding, PracticeDictation& dictation,
                                 const NotchTutorial::Services& tutorial)
{
    onboarding.setTutorialPresenter(
        [&dictation, &tutorial](const QList<TutorialStep>& steps, double seconds) {
            dictation.reinstallNotchHandlers();
            NotchTutorial::show(tutorial, steps, seconds);
        });
}

} // namespace tarrow
