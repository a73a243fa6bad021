#pragma once

class QQmlEngine;

namespace tarrow {

class Clock;
class PersonalizationIntro;
class PracticeStepServices;

// Connects the second half of onboarding: the QML types, the tutorial's services, the practice
// steps' dictation (the pipeline and the recording notch) and what completing onboarding starts.
// The pages' timers and the tutorial run on the given clock. Main thread, once, after
// connectDictation().
void connectOnboardingPractice(QQmlEngine& engine, Clock& clock);
// What the flow hands its practice steps.
PracticeStepServices& practiceStepServices();
// What the dashboard's alert queue presents the personalization intro with.
PersonalizationIntro& personalizationIntro();

} // namespace tarrow
