/*
 * Declares the settings model and the services it borrows. The model keeps a mirror of each stored
 * setting, each with a getter, a setter and a change signal. Enum and list values reach QML as
 * language codes and variant lists. Busy flags, the names and the e-mail are page state that is
 * not kept in the preferences store. A private list selector and helpers are shared by the three
 * hotkey lists.
 */
#pragma once

#include "account/ToastFunction.h"
#include "models/AppLanguage.h"
#include "models/HotkeyData.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <functional>
#include <vector>

namespace tarrow {

// These are used only by reference or pointer in this header, so declarations are enough.
class LaunchAtLoginManager;
class LocalTranscriptSaver;
class LoginItem;
class MicrophoneManager;
class ScreenCaptureAccess;
class SessionManager;
class UserPreferences;

// What the settings model works on; all owned elsewhere and alive for the process.
struct SettingsServices
{
    // This is the source of every mirrored setting read by the constructor and the target of each
    // write-through.
    UserPreferences& preferences;
    // Applies launch-at-login changes, while loginItem is only read for the current status.
    LaunchAtLoginManager& launchAtLogin;
    LoginItem& loginItem;
    // Checked, and asked for access, only when OCR is switched on.
    ScreenCaptureAccess& screenCapture;
    // Supplies the user's names and e-mail, the backend for profile saves and sign-out, and the
    // currentUserChanged signal the model follows.
    SessionManager& session;
    LocalTranscriptSaver* transcripts = nullptr; // absent: Delete All reports failure
    MicrophoneManager* microphones = nullptr;    // held only, as the pages share it
    // Called for every toast the model shows.
    ToastFunction toast;
    // The services are the offline backend, which has no assistant: switching it on says so.
    bool offline = false;
};

// Behind the settings page, the hotkey panel and the language panel: the settings mirrored from the
// store, each assignment written at once into that one field of the store's current record.
class SettingsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page's host")
    Q_PROPERTY(bool isLoggingOut READ isLoggingOut NOTIFY isLoggingOutChanged)
    Q_PROPERTY(bool isSavingProfile READ isSavingProfile NOTIFY isSavingProfileChanged)
    Q_PROPERTY(bool isDeletingTranscripts READ isDeletingTranscripts NOTIFY isDeletingTranscriptsChanged)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY firstNameChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY lastNameChanged)
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY hasUnsavedChangesChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool ocrEnabled READ ocrEnabled WRITE setOcrEnabled NOTIFY ocrEnabledChanged)
    Q_PROPERTY(QVariantList hotkeyDataArray READ hotkeyDataArrayVariant NOTIFY hotkeyDataArrayChanged)
    Q_PROPERTY(bool audioRecordingSounds READ audioRecordingSounds WRITE setAudioRecordingSounds NOTIFY
                   audioRecordingSoundsChanged)
    Q_PROPERTY(bool autoMuteAudio READ autoMuteAudio WRITE setAutoMuteAudio NOTIFY autoMuteAudioChanged)
    Q_PROPERTY(QString appLanguage READ appLanguageCode NOTIFY appLanguageChanged)
    // Language codes.
    Q_PROPERTY(QStringList selectedLanguages READ selectedLanguageCodes WRITE setSelectedLanguageCodes NOTIFY
                   selectedLanguagesChanged)
    Q_PROPERTY(bool isAutoDetectLanguage READ isAutoDetectLanguage WRITE setIsAutoDetectLanguage NOTIFY
                   isAutoDetectLanguageChanged)
    Q_PROPERTY(bool privacyMode READ privacyMode WRITE setPrivacyMode NOTIFY privacyModeChanged)
    Q_PROPERTY(
        bool contextAwareness READ contextAwareness WRITE setContextAwareness NOTIFY contextAwarenessChanged)
    Q_PROPERTY(bool muteNotifications READ muteNotifications WRITE setMuteNotifications NOTIFY
                   muteNotificationsChanged)
    Q_PROPERTY(bool creatorMode READ creatorMode WRITE setCreatorMode NOTIFY creatorModeChanged)
    Q_PROPERTY(
        QString customToastText READ customToastText WRITE setCustomToastText NOTIFY customToastTextChanged)
    Q_PROPERTY(QVariantList commandModeHotkeyDataArray READ commandModeHotkeyDataArrayVariant NOTIFY
                   commandModeHotkeyDataArrayChanged)
    Q_PROPERTY(QVariantList handsFreeHotkeyDataArray READ handsFreeHotkeyDataArrayVariant NOTIFY
                   handsFreeHotkeyDataArrayChanged)
public:
    // Copies every setting from the store and the names from the current user. It also reads the
    // login item's status and starts following user and language changes.
    explicit SettingsViewModel(SettingsServices services, QObject* parent = nullptr);

    bool isLoggingOut() const { return m_isLoggingOut; }
    bool isSavingProfile() const { return m_isSavingProfile; }
    bool isDeletingTranscripts() const { return m_isDeletingTranscripts; }
    QString firstName() const { return m_firstName; }
    // Changes only the shown value. saveProfile sends it, and checkForUnsavedChanges compares it
    // with the session's user.
    void setFirstName(const QString& v);
    QString lastName() const { return m_lastName; }
    void setLastName(const QString& v);
    QString email() const { return m_email; }
    // Set only by checkForUnsavedChanges and by a successful save. While true, user updates leave
    // the names alone.
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }

    bool launchAtLogin() const { return m_launchAtLogin; }
    // Applied through the launch-at-login manager, not the preferences store.
    void setLaunchAtLogin(bool v);
    bool ocrEnabled() const { return m_ocrEnabled; }
    // Switching on may ask for screen-capture access and, offline, shows a notice. The value is
    // stored either way.
    void setOcrEnabled(bool v);
    const std::vector<HotkeyData>& hotkeyDataArray() const { return m_hotkeyDataArray; }
    // Saved through the store's own hotkey setter.
    void setHotkeyDataArray(std::vector<HotkeyData> v);
    bool audioRecordingSounds() const { return m_audioRecordingSounds; }
    void setAudioRecordingSounds(bool v);
    bool autoMuteAudio() const { return m_autoMuteAudio; }
    void setAutoMuteAudio(bool v);
    AppLanguage appLanguage() const { return m_appLanguage; }
    void setAppLanguage(AppLanguage v);
    // The QML property exposes only this code form; the language changes through setAppLanguage or
    // syncAppLanguage.
    QString appLanguageCode() const { return languageCode(m_appLanguage); }
    const std::vector<AppLanguage>& selectedLanguages() const { return m_selectedLanguages; }
    void setSelectedLanguages(std::vector<AppLanguage> v);
    QStringList selectedLanguageCodes() const;
    // Unknown codes are dropped.
    void setSelectedLanguageCodes(const QStringList& codes);
    bool isAutoDetectLanguage() const { return m_isAutoDetectLanguage; }
    void setIsAutoDetectLanguage(bool v);
    bool privacyMode() const { return m_privacyMode; }
    void setPrivacyMode(bool v);
    bool contextAwareness() const { return m_contextAwareness; }
    void setContextAwareness(bool v);
    bool muteNotifications() const { return m_muteNotifications; }
    void setMuteNotifications(bool v);
    bool creatorMode() const { return m_creatorMode; }
    void setCreatorMode(bool v);
    QString customToastText() const { return m_customToastText; }
    void setCustomToastText(const QString& v);
    const std::vector<HotkeyData>& commandModeHotkeyDataArray() const { return m_commandModeHotkeyDataArray; }
    void setCommandModeHotkeyDataArray(std::vector<HotkeyData> v);
    const std::vector<HotkeyData>& handsFreeHotkeyDataArray() const { return m_handsFreeHotkeyDataArray; }
    void setHandsFreeHotkeyDataArray(std::vector<HotkeyData> v);

    // Each read builds a new variant list from the current vector.
    QVariantList hotkeyDataArrayVariant() const { return toVariants(m_hotkeyDataArray); }
    QVariantList commandModeHotkeyDataArrayVariant() const
    {
        return toVariants(m_commandModeHotkeyDataArray);
    }
    QVariantList handsFreeHotkeyDataArrayVariant() const { return toVariants(m_handsFreeHotkeyDataArray); }

    // True once the permission prompt was shown for the current switch-on; switching OCR off
    // clears it.
    bool hasShownOCRPrompt() const { return m_hasShownOCRPrompt; }

    // Called by the constructor. It reads the login item's status into launchAtLogin without
    // changing the system.
    void refreshLaunchAtLoginAndObserveLanguage();
    Q_INVOKABLE void syncAppLanguage();
    // The language notification calls this, and it only reruns syncAppLanguage.
    Q_INVOKABLE void refreshMenu() { syncAppLanguage(); }

    // Never throws to the caller; a failed server sign-out falls back to a local-scope one.
    QCoro::Task<> signOut();
    // Sends the shown names to the user's row, then updates the session's record on success. Any
    // error ends in an error toast and a log line.
    QCoro::Task<> saveProfile();
    // Wrappers for QML that start the coroutines without awaiting them.
    Q_INVOKABLE void startSignOut();
    Q_INVOKABLE void startSaveProfile();
    // Recomputes hasUnsavedChanges by comparing the shown names with the session's user.
    Q_INVOKABLE void checkForUnsavedChanges();
    // Transcripts and recordings, off the main thread; true when every file went. A second call
    // while one runs does nothing and returns false.
    QCoro::Task<bool> deleteAllTranscripts();
    Q_INVOKABLE void startDeleteAllTranscripts();

    // The hotkey lists change on a later turn of the main loop, after the call has returned.
    Q_INVOKABLE void addHotkey();
    Q_INVOKABLE void removeHotkey(int index);
    Q_INVOKABLE void updateHotkey(int index, const QVariant& hotkey);
    Q_INVOKABLE void addCommandModeHotkey();
    Q_INVOKABLE void removeCommandModeHotkey(int index);
    Q_INVOKABLE void updateCommandModeHotkey(int index, const QVariant& hotkey);
    Q_INVOKABLE void addHandsFreeHotkey();
    Q_INVOKABLE void removeHandsFreeHotkey(int index);
    Q_INVOKABLE void updateHandsFreeHotkey(int index, const QVariant& hotkey);
    // Typed overloads for C++ callers, beside the QVariant forms used from QML.
    void updateHotkey(int index, const HotkeyData& hotkey);
    void updateCommandModeHotkey(int index, const HotkeyData& hotkey);
    void updateHandsFreeHotkey(int index, const HotkeyData& hotkey);

    // Gives one variant per hotkey, in list order, for the QML list properties.
    static QVariantList toVariants(const std::vector<HotkeyData>& list);

    // For the hotkey panel. Sections: 0 dictation, 1 assistant, 2 hands-free.
    Q_INVOKABLE QVariant defaultHotkey() const { return QVariant::fromValue(defaultFnHotkey()); }
    // The other two lists, then this section's list without the row at index.
    Q_INVOKABLE QVariantList existingHotkeysFor(int section, int index) const;

Q_SIGNALS:
    void isLoggingOutChanged();
    void isSavingProfileChanged();
    void isDeletingTranscriptsChanged();
    void firstNameChanged();
    void lastNameChanged();
    void emailChanged();
    void hasUnsavedChangesChanged();
    void launchAtLoginChanged();
    void ocrEnabledChanged();
    void hotkeyDataArrayChanged();
    void audioRecordingSoundsChanged();
    void autoMuteAudioChanged();
    void appLanguageChanged();
    void selectedLanguagesChanged();
    void isAutoDetectLanguageChanged();
    void privacyModeChanged();
    void contextAwarenessChanged();
    void muteNotificationsChanged();
    void creatorModeChanged();
    void customToastTextChanged();
    void commandModeHotkeyDataArrayChanged();
    void handsFreeHotkeyDataArrayChanged();

private:
    void followCurrentUser();
    // Selects one of the three hotkey lists for the shared list helpers.
    enum class List { dictation, commandMode, handsFree };
    // The elaborated type spares this header an include of the preferences types.
    void writeThrough(const std::function<void(struct Preferences&)>& change);
    void setHasUnsavedChanges(bool v);
    void setLoggingOut(bool v);
    void setSavingProfile(bool v);
    void setDeletingTranscripts(bool v);
    void showToast(const QString& title, const QString& text, ToastKind kind);
    std::vector<HotkeyData>& list(List which);
    void setList(List which, std::vector<HotkeyData> value);
    void deferListChange(List which, std::function<bool(std::vector<HotkeyData>&)> change, QString refusal);

    // A copy made at construction whose references stay bound to the caller's objects.
    SettingsServices m_services;
    bool m_isLoggingOut = false;
    bool m_isSavingProfile = false;
    bool m_isDeletingTranscripts = false;
    QString m_firstName;
    QString m_lastName;
    QString m_email;
    bool m_hasUnsavedChanges = false;
    // Limits the permission prompt to one per switch-on.
    bool m_hasShownOCRPrompt = false;

    // Starts false, then the constructor sets it from the store and afterwards from the login
    // item.
    bool m_launchAtLogin = false;
    bool m_ocrEnabled = false;
    std::vector<HotkeyData> m_hotkeyDataArray;
    bool m_audioRecordingSounds = false;
    bool m_autoMuteAudio = false;
    // English only until the constructor copies the stored language.
    AppLanguage m_appLanguage = AppLanguage::english;
    // Holds no autoDetect entry when set from codes; setSelectedLanguages takes any list as given.
    std::vector<AppLanguage> m_selectedLanguages;
    bool m_isAutoDetectLanguage = false;
    bool m_privacyMode = false;
    bool m_contextAwareness = false;
    bool m_muteNotifications = false;
    bool m_creatorMode = false;
    QString m_customToastText;
    std::vector<HotkeyData> m_commandModeHotkeyDataArray;
    std::vector<HotkeyData> m_handsFreeHotkeyDataArray;
};

} // namespace tarrow
