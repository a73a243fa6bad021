#pragma once

class QQmlEngine;

namespace tarrow {

class OnboardingServices;

// The onboarding flow's services over the shared instances: the answers' view model (one per
// process), the relauncher and the recorder hub. Made once, owned by the engine.
OnboardingServices* makeOnboardingServices(QQmlEngine& engine);

} // namespace tarrow
