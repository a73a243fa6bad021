/*
 * Builds the tray menu's labels and items on demand from the injected callbacks and
 * UserPreferences, and sends choices back through setInput or through preference updates that are
 * saved at once. The changed signal fires on every preferencesChanged and after a microphone
 * choice. Most callbacks are checked before use, but activeInput, availableInputs and setInput are
 * called directly, so they must be set.
 */
#include "app/shell/StatusBarModel.h"

#include "preferences/UserPreferences.h"

#include <algorithm>

namespace tarrow {

StatusBarModel::StatusBarModel(Dependencies deps, UserPreferences& preferences, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_preferences(preferences)
{
    // Language toggles change preferences, so they raise changed through this connection rather
    // than emitting it themselves.
    connect(&m_preferences, &UserPreferences::preferencesChanged, this, &StatusBarModel::changed);
}

QString StatusBarModel::greeting() const
{
    // An unset callback and a signed-out user both give an empty string.
    const auto user = m_deps.currentUser ? m_deps.currentUser() : std::nullopt;
    return user ? QStringLiteral("Hello, ") + user->firstName : QString();
}

QString StatusBarModel::wordsLine() const
{
    const auto user = m_deps.currentUser ? m_deps.currentUser() : std::nullopt;
    return user ? QStringLiteral("Words dictated: ") + QString::number(user->wordsSpoken) : QString();
}

QString StatusBarModel::entryName(const IdentifiableAudioDevice& entry) const
{
    // The default-input entry always shows "Auto Detect", whatever its UID.
    if (entry.type() == IdentifiableAudioDevice::DeviceReferenceType::defaultInput)
        return QStringLiteral("Auto Detect");
    const auto name = m_deps.deviceName ? m_deps.deviceName(entry.uid()) : std::nullopt;
    // An unknown device, or one with an empty name, shows its raw UID instead.
    return name && !name->isEmpty() ? *name : entry.uid();
}

QString StatusBarModel::microphoneValue() const
{
    const auto active = m_deps.activeInput();
    return active ? entryName(*active) : QStringLiteral("None");
}

std::vector<IdentifiableAudioDevice> StatusBarModel::microphoneEntries() const
{
    // The default input always comes first, so two available inputs give three entries.
    std::vector<IdentifiableAudioDevice> entries{IdentifiableAudioDevice::defaultInput()};
    for (const auto& input : m_deps.availableInputs())
        entries.push_back(input);
    return entries;
}

std::vector<StatusBarModel::Item> StatusBarModel::microphoneItems() const
{
    const auto active = m_deps.activeInput();
    std::vector<Item> items;
    // Entries are matched by id; with no active input, nothing is checked.
    for (const auto& entry : microphoneEntries())
        items.push_back(Item{entryName(entry), active && active->id() == entry.id()});
    return items;
}

void StatusBarModel::chooseMicrophone(const IdentifiableAudioDevice& entry)
{
    m_deps.setInput(entry);
    // setInput does not go through preferences, so changed has to be emitted here.
    Q_EMIT changed();
}

QString StatusBarModel::languageValue() const
{
    const Preferences& p = m_preferences.preferences();
    // Auto-detect wins over the list: with two languages selected and auto-detect on, this still
    // shows "Auto-detect"; with it off, three give "3 languages".
    if (p.isAutoDetectLanguage) return QStringLiteral("Auto-detect");
    if (p.selectedLanguages.empty()) return QStringLiteral("None selected");
    if (p.selectedLanguages.size() == 1) return displayName(p.selectedLanguages.front());
    return QString::number(p.selectedLanguages.size()) + QStringLiteral(" languages");
}

bool StatusBarModel::autoDetectChecked() const
{
    return m_preferences.preferences().isAutoDetectLanguage;
}

std::vector<AppLanguage> StatusBarModel::languages()
{
    std::vector<AppLanguage> out;
    // Catalogue entries with an empty code, automatic detection among them, are left out.
    for (const AppLanguageInfo& info : allAppLanguages())
        if (info.code[0] != '\0') out.push_back(info.language);
    return out;
}

std::vector<StatusBarModel::Item> StatusBarModel::languageItems() const
{
    const auto& selected = m_preferences.preferences().selectedLanguages;
    std::vector<Item> items;
    for (AppLanguage language : languages()) {
        // Languages are compared by code, so different enum values that share a code count as one.
        const bool on = std::any_of(selected.begin(), selected.end(),
                                    [&](AppLanguage l) { return languageCode(l) == languageCode(language); });
        items.push_back(Item{displayName(language), on});
    }
    return items;
}

void StatusBarModel::toggleAutoDetect()
{
    m_preferences.update([](Preferences& p) { p.isAutoDetectLanguage = !p.isAutoDetectLanguage; });
    m_preferences.savePreferences();
}

void StatusBarModel::toggleLanguage(AppLanguage language)
{
    const QString code = languageCode(language);
    m_preferences.update([&](Preferences& p) {
        auto& list = p.selectedLanguages;
        const auto same = [&](AppLanguage l) { return languageCode(l) == code; };
        // If the code is present, every entry with it is removed, duplicates included; otherwise
        // the language is appended.
        if (std::any_of(list.begin(), list.end(), same))
            list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
        else
            list.push_back(language);
    });
    m_preferences.savePreferences();
    // Auto-detect is switched off only while at least one language remains; removing the last one
    // leaves auto-detect as it was.
    if (!m_preferences.preferences().selectedLanguages.empty()) {
        m_preferences.update([](Preferences& p) { p.isAutoDetectLanguage = false; });
        m_preferences.savePreferences();
    }
}

void StatusBarModel::pastePreviousTranscript()
{
    // Pasted as it was, without the result stage's clean-up.
    const QString text = m_deps.previousTranscript ? m_deps.previousTranscript() : QString();
    // When previousTranscript is unset, an empty string is still handed to pasteText.
    if (m_deps.pasteText) m_deps.pasteText(text);
}

void StatusBarModel::openDashboard()
{
    if (m_deps.openDashboard) m_deps.openDashboard();
}

void StatusBarModel::quit()
{
    if (m_deps.quit) m_deps.quit();
}

} // namespace tarrow
