#pragma once

#include "overlay/AlertController.h"
#include "preferences/OnboardingPreferences.h"

#include <QtQml/qqmlregistration.h>

namespace tarrow {

// The onboarding store as a typed property of the final screen.
struct OnboardingPreferencesForeign
{
    Q_GADGET
    QML_FOREIGN(tarrow::OnboardingPreferences)
    QML_NAMED_ELEMENT(OnboardingPreferences)
    QML_UNCREATABLE("The application's store")
};

} // namespace tarrow
