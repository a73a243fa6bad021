#include "OnboardingCompletion.h"

#include "NotchTutorial.h"
#include "PracticeDictation.h"

namespace tarrow {

void connectTutorialToOnboarding(OnboardingPreferences& onboarding, PracticeDictation& dictation)
{
    onboarding.setTutorialPresenter([&dictation](const QList<TutorialStep>& steps, double seconds) {
        dictation.reinstallNotchHandlers();
        NotchTutorial::show(steps, seconds);
    });
}

} // namespace tarrow
