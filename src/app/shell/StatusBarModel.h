#pragma once

#include "audio/devices/IdentifiableAudioDevice.h"
#include "models/AppLanguage.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tarrow {

class UserPreferences;

// What the tray menu shows and does: the greeting while signed in, the microphone and language
// menus, pasting the previous transcript, opening the dashboard and quitting. Everything is read
// afresh each time the menu is built; every choice is saved at once.
class StatusBarModel : public QObject
{
    Q_OBJECT

public:
    struct SignedInUser
    {
        QString firstName;
        qint64 wordsSpoken = 0;
    };
    struct Dependencies
    {
        std::function<std::optional<SignedInUser>()> currentUser;
        std::function<std::vector<IdentifiableAudioDevice>()> availableInputs;
        std::function<std::optional<IdentifiableAudioDevice>()> activeInput;
        // Makes the entry the active input and stores it.
        std::function<void(const IdentifiableAudioDevice&)> setInput;
        // The device's name, or nothing when its UID leads to no device.
        std::function<std::optional<QString>(const QString& uid)> deviceName;
        std::function<QString()> previousTranscript;
        std::function<void(const QString&)> pasteText;
        std::function<void()> openDashboard;
        std::function<void()> quit;
    };
    struct Item
    {
        QString label;
        bool checked = false;
    };

    StatusBarModel(Dependencies deps, UserPreferences& preferences, QObject* parent = nullptr);

    // Empty while nobody is signed in.
    QString greeting() const;
    QString wordsLine() const;

    QString microphoneValue() const;
    // "Auto Detect" first, then every available input in its order.
    std::vector<IdentifiableAudioDevice> microphoneEntries() const;
    std::vector<Item> microphoneItems() const;
    void chooseMicrophone(const IdentifiableAudioDevice& entry);

    QString languageValue() const;
    bool autoDetectChecked() const;
    // Every language of the catalogue but automatic detection, in its order.
    static std::vector<AppLanguage> languages();
    std::vector<Item> languageItems() const;
    void toggleAutoDetect();
    void toggleLanguage(AppLanguage language);

    void pastePreviousTranscript();
    void openDashboard();
    void quit();

Q_SIGNALS:
    void changed();

private:
    QString entryName(const IdentifiableAudioDevice& entry) const;

    Dependencies m_deps;
    UserPreferences& m_preferences;
};

} // namespace tarrow
