#pragma once

#include "NotchTutorial.h"

namespace tarrow {

class OnboardingPreferences;
class PracticeDictation;

// What completing onboarding starts: the recording notch's own hotkey handlers come back (the
// practice steps' handlers would otherwise drive the hotkey from then on, skipping the notch's
// status step), then the tutorial panel shows with two steps for 30 s, made with the given services
// (which must outlive the onboarding store's hook).
void connectTutorialToOnboarding(OnboardingPreferences& onboarding, PracticeDictation& dictation,
                                 const NotchTutorial::Services& tutorial);

} // namespace tarrow
