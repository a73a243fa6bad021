#pragma once

#include "preferences/OnboardingPreferences.h"

#include <QList>

namespace tarrow {

class ApplicationLauncher;
class Clock;
class NotchTutorialPanel;
class OverlayQml;
class ScreenService;
class UserPreferences;

using TutorialStep = OnboardingPreferences::TutorialStep;

// The tutorial shown after onboarding: each call makes its own panel over the main screen.
class NotchTutorial
{
public:
    struct Services
    {
        OverlayQml& overlay;
        ScreenService& screens;
        Clock& clock;
        ApplicationLauncher& launcher;
        UserPreferences& preferences;
    };

    // Any thread: queues presentPanel on the main thread and returns at once. The services must
    // outlive the queued call.
    static void show(const Services& services, QList<TutorialStep> steps, double duration);

    // Main thread: builds the panel, starts its timer, and on the next main-loop turn covers the
    // main screen with it (with no main screen it stays hidden until its timer ends it).
    static NotchTutorialPanel* presentPanel(const Services& services, QList<TutorialStep> steps,
                                            double duration);
};

} // namespace tarrow
