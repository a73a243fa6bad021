#pragma once

#include "models/Preferences.h"
#include "preferences/JsonFileStore.h"

#include <QObject>
#include <QVariantMap>
#include <functional>

namespace tarrow {

class AppFileManager;

// The shared observable store of the application settings ("preferences.json"). Writers change
// the record through setPreferences/update and then call savePreferences, or use the operations
// below, which save by themselves.
class UserPreferences : public QObject
{
    Q_OBJECT
public:
    explicit UserPreferences(AppFileManager& files, QObject* parent = nullptr);

    const Preferences& preferences() const { return m_preferences; }
    // Both notify observers and save nothing.
    void setPreferences(const Preferences& preferences);
    void update(const std::function<void(Preferences&)>& change);

    QString preferencesURL() const;
    bool savePreferences();
    void migrateLanguagePreference();

    // Stores and saves; a different language is announced with "AppLanguageDidChange" on the
    // next turn of the main loop.
    void setAppLanguage(AppLanguage language);
    // The language part of a recognition request.
    Json languageParameters() const;
    bool personalizationEnabled() const { return m_preferences.personalizationEnabled; }
    // Replaces the dictation hotkeys; hotkeyData follows the first entry.
    void setHotkeyDataArray(const std::vector<HotkeyData>& hotkeys);
    void updateHotkey(int index, const HotkeyData& hotkey);

    static constexpr std::uint16_t OLD_FN_KEYCODE = 0;
    static constexpr std::uint16_t NEW_FN_KEYCODE = 63;

Q_SIGNALS:
    void preferencesWillChange();
    void preferencesChanged();

private:
    AppFileManager& m_files;
    JsonFileStore m_store;
    Preferences m_preferences;
};

} // namespace tarrow
