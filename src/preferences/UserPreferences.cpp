/*
 * Holds the main settings record from "preferences.json": loads it, writes it back when the load
 * does not succeed, then moves a single appLanguage into selectedLanguages. Mutations go through
 * setPreferences or update, which emit preferencesWillChange and preferencesChanged; the language
 * and hotkey setters build on update and save at once.
 */
#include "preferences/UserPreferences.h"

#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "preferences/AppFileManager.h"

namespace tarrow {

UserPreferences::UserPreferences(AppFileManager& files, QObject* parent)
    : QObject(parent), m_files(files), m_store(files.preferencesFile(QStringLiteral("preferences.json")),
                                               QStringLiteral("Error saving preferences: "))
{
    const auto result = m_store.load<Preferences>(&Preferences::fromJson,
                                                  [this](Preferences p) { m_preferences = std::move(p); });
    if (result != JsonFileStore::LoadResult::Loaded) savePreferences();
    migrateLanguagePreference();
}

void UserPreferences::setPreferences(const Preferences& preferences)
{
    Q_EMIT preferencesWillChange();
    m_preferences = preferences;
    Q_EMIT preferencesChanged();
}

void UserPreferences::update(const std::function<void(Preferences&)>& change)
{
    Q_EMIT preferencesWillChange();
    change(m_preferences);
    Q_EMIT preferencesChanged();
}

QString UserPreferences::preferencesURL() const
{
    return m_files.preferencesFile(QStringLiteral("preferences.json"));
}

bool UserPreferences::savePreferences()
{
    return m_store.save(m_preferences.toJson());
}

void UserPreferences::migrateLanguagePreference()
{
    // A filled list or autoDetect leaves the record alone; e.g. one chosen appLanguage with an
    // empty list becomes a one-entry list and is saved, so later starts skip this.
    if (!m_preferences.selectedLanguages.empty()) return;
    if (m_preferences.appLanguage == AppLanguage::autoDetect) return;
    const AppLanguage language = m_preferences.appLanguage;
    update([language](Preferences& p) { p.selectedLanguages = {language}; });
    savePreferences();
    tlog(QStringLiteral("Migrated language preference: %1 -> selectedLanguages").arg(displayName(language)));
}

void UserPreferences::setAppLanguage(AppLanguage language)
{
    // Compared first: the record is updated and saved either way, but AppLanguageDidChange is
    // posted through runOnMain only on a real change.
    const bool changed = m_preferences.appLanguage != language;
    update([language](Preferences& p) { p.appLanguage = language; });
    savePreferences();
    if (!changed) return;
    runOnMain([language] {
        NotificationCenter::shared().post(Notifications::AppLanguageDidChange,
                                          {{QStringLiteral("language"), QVariant::fromValue(language)}});
        tlog(QStringLiteral("App Language did change: %1").arg(caseName(language)));
    });
}

Json UserPreferences::languageParameters() const
{
    const auto& langs = m_preferences.selectedLanguages;
    // The auto-detect flag wins over any selection; one language sends its code, two or more send
    // auto plus their codes in list order.
    if (m_preferences.isAutoDetectLanguage || langs.empty()) return Json{{"audio_language", "auto"}};
    if (langs.size() == 1) return Json{{"audio_language", requestCode(langs.front()).toStdString()}};
    Json options = Json::array();
    for (auto l : langs)
        options.push_back(requestCode(l).toStdString());
    return Json{{"audio_language", "auto"}, {"language_options", options}};
}

void UserPreferences::setHotkeyDataArray(const std::vector<HotkeyData>& hotkeys)
{
    update([&](Preferences& p) { p.hotkeyDataArray = hotkeys; });
    // hotkeyData mirrors the first entry; an empty array leaves it as it was. Two updates, so
    // observers get two signal pairs.
    if (!hotkeys.empty()) update([&](Preferences& p) { p.hotkeyData = hotkeys.front(); });
    savePreferences();
}

void UserPreferences::updateHotkey(int index, const HotkeyData& hotkey)
{
    // E.g. with two hotkeys, index 2 or -1 is only logged.
    if (index < 0 || index >= int(m_preferences.hotkeyDataArray.size())) {
        tlog(QStringLiteral("UserPreferences: Cannot update hotkey at index %1").arg(index));
        return;
    }
    auto copy = m_preferences.hotkeyDataArray;
    copy[std::size_t(index)] = hotkey;
    // Through setHotkeyDataArray, so a change at index 0 also refreshes hotkeyData.
    setHotkeyDataArray(copy);
}

} // namespace tarrow
