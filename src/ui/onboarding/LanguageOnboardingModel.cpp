/*
 * Turns the stored language settings into pill labels, and signals again on every preference
 * change because any change could alter them.
 */
#include "ui/onboarding/LanguageOnboardingModel.h"

#include "preferences/UserPreferences.h"

namespace tarrow {

LanguageOnboardingModel::LanguageOnboardingModel(UserPreferences& preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences)
{
    connect(&m_preferences, &UserPreferences::preferencesChanged, this,
            &LanguageOnboardingModel::pillsChanged);
}

QStringList LanguageOnboardingModel::pills() const
{
    return pillsFor(m_preferences.preferences());
}

QStringList LanguageOnboardingModel::pillsFor(const Preferences& preferences)
{
    if (preferences.isAutoDetectLanguage) return {QStringLiteral("Auto-detect")};
    const auto& languages = preferences.selectedLanguages;
    if (languages.empty()) return {QStringLiteral("None selected")};
    QStringList out;
    // Five languages give the first three names followed by "+2"; auto-detect wins over any
    // selected list.
    for (size_t i = 0; i < languages.size() && i < 3; ++i)
        out << displayName(languages[i]);
    if (languages.size() > 3) out << QStringLiteral("+") + QString::number(languages.size() - 3);
    return out;
}

} // namespace tarrow
