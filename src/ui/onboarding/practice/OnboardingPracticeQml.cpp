/*
 * Registers the Tarrow.OnboardingPractice QML types through a static whose initializer calls the
 * module's registration function only on the first call.
 */
#include "OnboardingPracticeQml.h"

#include <QtQml/qqmlextensionplugin.h>

void qml_register_types_Tarrow_OnboardingPractice();

namespace tarrow {

void registerOnboardingPracticeTypes()
{
    static const bool registered = (qml_register_types_Tarrow_OnboardingPractice(), true);
    Q_UNUSED(registered);
}

} // namespace tarrow
