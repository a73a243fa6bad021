/*
 * Exposes the flow's text helpers to QML as a singleton, delegating styling to
 * onboardingStyledText and key names to the shortcut-name functions.
 */
#include "ui/onboarding/OnboardingTextFormatter.h"

#include "models/HotkeyData.h"
#include "ui/onboarding/OnboardingText.h"

namespace tarrow {

QString OnboardingTextFormatter::styled(const QString& text) const
{
    return onboardingStyledText(text);
}

QString OnboardingTextFormatter::fnKey() const
{
    return fnKeyLabel();
}

QString OnboardingTextFormatter::modifierKeys() const
{
    QStringList names = shortcutModifierNames();
    const QString last = names.takeLast();
    // Joins the names as an English list. For example, names A, B and C give "A, B, and/or C".
    return names.join(QStringLiteral(", ")) + QStringLiteral(", and/or ") + last;
}

} // namespace tarrow
