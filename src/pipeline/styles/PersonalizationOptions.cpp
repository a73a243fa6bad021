/*
 * Maps each of the three message categories to its display label, its case name for diagnostics
 * and the style key stored for it. It also maps a label back to a category. The reverse lookup
 * loops rawValue over allPersonalizationOptions, so a new category needs each switch and that
 * array extended together.
 */
#include "pipeline/styles/PersonalizationOptions.h"

#include "preferences/PersonalizationPreferences.h"

namespace tarrow {

QString rawValue(PersonalizationOptions category)
{
    switch (category) {
    case PersonalizationOptions::casualMessaging:
        return QStringLiteral("Casual Messages");
    case PersonalizationOptions::workMessaging:
        return QStringLiteral("Work Messages");
    case PersonalizationOptions::email:
        return QStringLiteral("Email");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; the
    // empty label then matches no raw value in the reverse lookup.
    return {};
}

std::optional<PersonalizationOptions> personalizationOptionFromRawValue(const QString& raw)
{
    // Compared exactly and case-sensitively: "email" or "Email " gives nullopt, only "Email" gives
    // email.
    for (PersonalizationOptions category : allPersonalizationOptions)
        if (rawValue(category) == raw) return category;
    return std::nullopt;
}

QString caseName(PersonalizationOptions category)
{
    switch (category) {
    case PersonalizationOptions::casualMessaging:
        return QStringLiteral("casualMessaging");
    case PersonalizationOptions::workMessaging:
        return QStringLiteral("workMessaging");
    case PersonalizationOptions::email:
        return QStringLiteral("email");
    }
    return {};
}

// Returns the stored field as it is, possibly empty; findStyleChoice treats an empty key as no
// choice.
QString storedStyleKey(const PersonalizationPreferencesData& preferences, PersonalizationOptions category)
{
    switch (category) {
    case PersonalizationOptions::casualMessaging:
        return preferences.casualMessagingStyle;
    case PersonalizationOptions::workMessaging:
        return preferences.workMessagingStyle;
    case PersonalizationOptions::email:
        return preferences.emailStyle;
    }
    return {};
}

} // namespace tarrow
