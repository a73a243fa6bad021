#pragma once

namespace tarrow {

// Registers the QML types of the practice steps, the final screen, the personalization intro and
// the tutorial (module Tarrow.OnboardingPractice); safe to call more than once.
void registerOnboardingPracticeTypes();

} // namespace tarrow
