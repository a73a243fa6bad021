/*
 * Backs the style-matching page. The enabled flag is read once from UserPreferences at
 * construction, then written back and saved on every set. The selected tab is an index into
 * allPersonalizationOptions, and the title property maps that index to and from raw values.
 */
#include "ui/settings/NewPersonalizationViewModel.h"

#include "pipeline/styles/PersonalizationOptions.h"
#include "platform/foundation/Logger.h"
#include "preferences/UserPreferences.h"

namespace tarrow {

NewPersonalizationViewModel::NewPersonalizationViewModel(UserPreferences& preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_enabled(preferences.preferences().personalizationEnabled)
{
}

void NewPersonalizationViewModel::setPersonalizationEnabled(bool enabled)
{
    // Every set saves, also an unchanged value; only this one field of the store's record changes.
    const bool changed = m_enabled != enabled;
    m_enabled = enabled;
    if (changed) Q_EMIT personalizationEnabledChanged();
    m_preferences.update([enabled](Preferences& p) { p.personalizationEnabled = enabled; });
    m_preferences.savePreferences();
}

void NewPersonalizationViewModel::setSelectedTab(int tab)
{
    // Out-of-range input falls back to the first tab: both -1 and the option count select 0.
    if (tab < 0 || tab >= int(allPersonalizationOptions.size())) tab = 0;
    if (tab == m_selectedTab) return;
    m_selectedTab = tab;
    tlog(QStringLiteral("Switched to ") + caseName(allPersonalizationOptions[std::size_t(tab)]));
    Q_EMIT selectedTabChanged();
}

QString NewPersonalizationViewModel::selectedTabTitle() const
{
    // setSelectedTab keeps m_selectedTab inside allPersonalizationOptions, so this lookup stays in
    // range.
    return rawValue(allPersonalizationOptions[std::size_t(m_selectedTab)]);
}

void NewPersonalizationViewModel::setSelectedTabTitle(const QString& title)
{
    const auto category = personalizationOptionFromRawValue(title);
    // The enum's integer value is used directly as the tab index. An unknown title goes through
    // setSelectedTab(0).
    setSelectedTab(category ? int(*category) : 0);
}

QStringList NewPersonalizationViewModel::tabTitles() const
{
    QStringList titles;
    for (PersonalizationOptions category : allPersonalizationOptions)
        titles.append(rawValue(category));
    return titles;
}

} // namespace tarrow
