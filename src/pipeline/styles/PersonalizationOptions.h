#pragma once

#include <QString>
#include <array>
#include <optional>

namespace tarrow {

struct PersonalizationPreferencesData;

// The three message categories a writing style is chosen for, in their fixed order.
enum class PersonalizationOptions { casualMessaging, workMessaging, email };

inline constexpr std::array<PersonalizationOptions, 3> allPersonalizationOptions{
    PersonalizationOptions::casualMessaging, PersonalizationOptions::workMessaging,
    PersonalizationOptions::email};

// "Casual Messages", "Work Messages", "Email" (also the tab labels).
QString rawValue(PersonalizationOptions category);
// Only the three raw values, compared exactly.
std::optional<PersonalizationOptions> personalizationOptionFromRawValue(const QString& raw);
// The case name, for diagnostics ("casualMessaging", ...).
QString caseName(PersonalizationOptions category);

// The stored style key of a category: casualMessagingStyle, workMessagingStyle or emailStyle.
QString storedStyleKey(const PersonalizationPreferencesData& preferences, PersonalizationOptions category);

} // namespace tarrow
