#include "ui/onboarding/OnboardingTextFormatter.h"

#include "ui/onboarding/OnboardingText.h"

namespace tarrow {

QString OnboardingTextFormatter::styled(const QString& text) const
{
    return onboardingStyledText(text);
}

} // namespace tarrow
