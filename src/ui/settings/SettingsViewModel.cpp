/*
 * Mirrors the stored preferences and the signed-in user's record into properties for the settings
 * pages, and writes each assigned setting straight back into that one field of the store's record.
 * The constructor copies the preferences and the names, then follows
 * SessionManager::currentUserChanged and the app-language notification. Profile saving, sign-out
 * and transcript deletion run as coroutines. Each guards this object with a QPointer, raises a
 * busy flag for the page and reports through toasts. Launch-at-login is read from the system login
 * item and applied through its manager, never through the store.
 */
#include "ui/settings/SettingsViewModel.h"

#include "account/AuthHelpers.h"
#include "account/SessionManager.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/BackendQuery.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/system/LoginItem.h"
#include "platform/system/ScreenCaptureAccess.h"
#include "preferences/LaunchAtLoginManager.h"
#include "preferences/UserPreferences.h"

#include <QPointer>

namespace tarrow {

SettingsViewModel::SettingsViewModel(SettingsServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    // The store is read only once here. Later changes made elsewhere are followed only for the app
    // language, through the notification registered below.
    const Preferences& p = m_services.preferences.preferences();
    m_launchAtLogin = p.launchAtLogin;
    m_ocrEnabled = p.ocrEnabled;
    m_hotkeyDataArray = p.hotkeyDataArray;
    m_audioRecordingSounds = p.audioRecordingSounds;
    m_autoMuteAudio = p.autoMuteAudio;
    m_appLanguage = p.appLanguage;
    m_selectedLanguages = p.selectedLanguages;
    m_isAutoDetectLanguage = p.isAutoDetectLanguage;
    m_privacyMode = p.privacyMode;
    m_contextAwareness = p.contextAwareness;
    m_muteNotifications = p.muteNotifications;
    m_creatorMode = p.creatorMode;
    m_customToastText = p.customToastText;
    m_commandModeHotkeyDataArray = p.commandModeHotkeyDataArray;
    m_handsFreeHotkeyDataArray = p.handsFreeModeHotkeyDataArray;

    // With no user yet, the names and e-mail stay empty until followCurrentUser fills them.
    if (const auto& user = m_services.session.currentUser()) {
        m_firstName = user->firstName;
        m_lastName = user->lastName;
        m_email = user->email.value_or(QString());
    }
    // Made at start-up, usually before the user's record has arrived.
    connect(&m_services.session, &SessionManager::currentUserChanged, this,
            &SettingsViewModel::followCurrentUser);
    // This replaces the stored launchAtLogin just copied with the login item's actual state.
    refreshLaunchAtLoginAndObserveLanguage();
}

// The e-mail always follows the session, even while names are being edited. On sign-out it becomes
// empty while the names keep their last values.
void SettingsViewModel::followCurrentUser()
{
    const auto& user = m_services.session.currentUser();
    const QString email = user ? user->email.value_or(QString()) : QString();
    if (m_email != email) {
        m_email = email;
        Q_EMIT emailChanged();
    }
    // Names being edited are the user's; they stay until saved or the page is left.
    if (!user || m_hasUnsavedChanges) return;
    // These go through the setters, so each name signals only when it differs.
    setFirstName(user->firstName);
    setLastName(user->lastName);
}

void SettingsViewModel::refreshLaunchAtLoginAndObserveLanguage()
{
    // Only shown: applying the status here would unregister after a failed registration and
    // store the result, a system change nobody asked for.
    const bool enabled = m_services.loginItem.isEnabled();
    if (m_launchAtLogin != enabled) {
        m_launchAtLogin = enabled;
        Q_EMIT launchAtLoginChanged();
    }
    // On every language change, refreshMenu rereads the app language from the store.
    NotificationCenter::shared().addObserver(QString::fromLatin1(Notifications::AppLanguageDidChange), this,
                                             [this](const QVariantMap&) { refreshMenu(); });
}

// Only this field of the store's current record changes, then the file is written (atomically, by
// the store), so values written elsewhere meanwhile survive.
void SettingsViewModel::writeThrough(const std::function<void(Preferences&)>& change)
{
    // update applies the change to the store's current record and savePreferences then persists
    // it. A save happens even when the value already equals the mirror.
    m_services.preferences.update(change);
    m_services.preferences.savePreferences();
}

// Each generated setter stores the value and signals only on a real change, but it always writes
// the store. For example, setPrivacyMode(true) while already true emits nothing yet still saves.
#define TARROW_SETTING(setter, member, signal, field)                                                        \
    void SettingsViewModel::setter(bool v)                                                                   \
    {                                                                                                        \
        const bool changed = member != v;                                                                    \
        member = v;                                                                                          \
        if (changed) Q_EMIT signal();                                                                        \
        writeThrough([v](Preferences& p) { p.field = v; });                                                  \
    }

TARROW_SETTING(setAudioRecordingSounds, m_audioRecordingSounds, audioRecordingSoundsChanged,
               audioRecordingSounds)
TARROW_SETTING(setAutoMuteAudio, m_autoMuteAudio, autoMuteAudioChanged, autoMuteAudio)
TARROW_SETTING(setIsAutoDetectLanguage, m_isAutoDetectLanguage, isAutoDetectLanguageChanged,
               isAutoDetectLanguage)
TARROW_SETTING(setPrivacyMode, m_privacyMode, privacyModeChanged, privacyMode)
TARROW_SETTING(setContextAwareness, m_contextAwareness, contextAwarenessChanged, contextAwareness)
TARROW_SETTING(setMuteNotifications, m_muteNotifications, muteNotificationsChanged, muteNotifications)
TARROW_SETTING(setCreatorMode, m_creatorMode, creatorModeChanged, creatorMode)
#undef TARROW_SETTING

void SettingsViewModel::setFirstName(const QString& v)
{
    if (m_firstName == v) return;
    m_firstName = v;
    Q_EMIT firstNameChanged();
}

void SettingsViewModel::setLastName(const QString& v)
{
    if (m_lastName == v) return;
    m_lastName = v;
    Q_EMIT lastNameChanged();
}

// Nothing goes to the preferences store here; the manager alone handles the system registration.
// The shown value is not reread from the login item afterwards.
void SettingsViewModel::setLaunchAtLogin(bool v)
{
    const bool changed = m_launchAtLogin != v;
    m_launchAtLogin = v;
    if (changed) Q_EMIT launchAtLoginChanged();
    m_services.launchAtLogin.setLaunchAtLogin(v);
}

void SettingsViewModel::setOcrEnabled(bool v)
{
    const bool old = m_ocrEnabled;
    // Screen-capture access is asked for only on an off-to-on switch, only when preflight reports
    // it missing, and only once until OCR is switched off again. Trace: off to on without access
    // prompts and sets the flag; on to on does nothing; off clears the flag, so the next switch on
    // prompts again.
    if (!old && v && !m_hasShownOCRPrompt && !m_services.screenCapture.preflight()) {
        m_hasShownOCRPrompt = true;
        m_services.screenCapture.request();
    }
    if (!v) m_hasShownOCRPrompt = false;
    // Kept for when a hosted service is set, but nothing may suggest that it works now.
    if (!old && v && m_services.offline)
        showToast(
            QStringLiteral("Not available offline"),
            QStringLiteral("Tarrow Assistant needs the hosted service: Tarrow is running offline and has "
                           "no language model. \"Hey Tarrow\" commands will only say so."),
            ToastKind::error);
    // The value is stored and written whether access was granted or not and whether or not the
    // backend is offline; the toast only informs.
    m_ocrEnabled = v;
    if (old != v) Q_EMIT ocrEnabledChanged();
    writeThrough([v](Preferences& p) { p.ocrEnabled = v; });
}

// This signals even when the list is unchanged. It saves through the store's own hotkey setter
// rather than writeThrough.
void SettingsViewModel::setHotkeyDataArray(std::vector<HotkeyData> v)
{
    m_hotkeyDataArray = v;
    Q_EMIT hotkeyDataArrayChanged();
    m_services.preferences.setHotkeyDataArray(v);
}

void SettingsViewModel::setCommandModeHotkeyDataArray(std::vector<HotkeyData> v)
{
    // This signals unconditionally, unlike the boolean setters.
    m_commandModeHotkeyDataArray = v;
    Q_EMIT commandModeHotkeyDataArrayChanged();
    writeThrough([&v](Preferences& p) { p.commandModeHotkeyDataArray = v; });
}

void SettingsViewModel::setHandsFreeHotkeyDataArray(std::vector<HotkeyData> v)
{
    // This signals unconditionally as well and writes the hands-free field of the store.
    m_handsFreeHotkeyDataArray = v;
    Q_EMIT handsFreeHotkeyDataArrayChanged();
    writeThrough([&v](Preferences& p) { p.handsFreeModeHotkeyDataArray = v; });
}

// The value is saved through the store's own language setter. syncAppLanguage reuses this method,
// so it also saves back the value it has just read.
void SettingsViewModel::setAppLanguage(AppLanguage v)
{
    const bool changed = m_appLanguage != v;
    m_appLanguage = v;
    if (changed) Q_EMIT appLanguageChanged();
    m_services.preferences.setAppLanguage(v);
}

void SettingsViewModel::setSelectedLanguages(std::vector<AppLanguage> v)
{
    const bool changed = m_selectedLanguages != v;
    m_selectedLanguages = v;
    if (changed) Q_EMIT selectedLanguagesChanged();
    writeThrough([&v](Preferences& p) { p.selectedLanguages = v; });
}

// Gives one code per selected language, in the stored order.
QStringList SettingsViewModel::selectedLanguageCodes() const
{
    QStringList codes;
    for (AppLanguage language : m_selectedLanguages)
        codes.append(languageCode(language));
    return codes;
}

// Codes with no matching language and the auto-detect entry are skipped, and duplicates are kept.
// For example, one valid code plus one unknown code stores a single language.
void SettingsViewModel::setSelectedLanguageCodes(const QStringList& codes)
{
    std::vector<AppLanguage> languages;
    for (const QString& code : codes) {
        const auto language = appLanguageFromCode(code);
        if (language && *language != AppLanguage::autoDetect) languages.push_back(*language);
    }
    setSelectedLanguages(std::move(languages));
}

void SettingsViewModel::setCustomToastText(const QString& v)
{
    const bool changed = m_customToastText != v;
    m_customToastText = v;
    if (changed) Q_EMIT customToastTextChanged();
    writeThrough([&v](Preferences& p) { p.customToastText = v; });
}

// Pulls the stored app language into the mirror; the language notification reaches it through
// refreshMenu.
void SettingsViewModel::syncAppLanguage()
{
    setAppLanguage(m_services.preferences.preferences().appLanguage);
}

void SettingsViewModel::setHasUnsavedChanges(bool v)
{
    if (m_hasUnsavedChanges == v) return;
    m_hasUnsavedChanges = v;
    Q_EMIT hasUnsavedChangesChanged();
}

void SettingsViewModel::setLoggingOut(bool v)
{
    if (m_isLoggingOut == v) return;
    m_isLoggingOut = v;
    Q_EMIT isLoggingOutChanged();
}

void SettingsViewModel::setSavingProfile(bool v)
{
    if (m_isSavingProfile == v) return;
    m_isSavingProfile = v;
    Q_EMIT isSavingProfileChanged();
}

void SettingsViewModel::showToast(const QString& title, const QString& text, ToastKind kind)
{
    // Every settings toast uses a fixed duration value of 3.0 and goes through the shared toast
    // function.
    queueToast(m_services.toast, {title, text, kind, 3.0});
}

// A dropped task runs on to its end.
void SettingsViewModel::startSignOut()
{
    [[maybe_unused]] auto task = signOut();
}
void SettingsViewModel::startSaveProfile()
{
    [[maybe_unused]] auto task = saveProfile();
}
void SettingsViewModel::startDeleteAllTranscripts()
{
    [[maybe_unused]] auto task = deleteAllTranscripts();
}

// The busy flag is raised before the first await so the page can react. After the awaits it is
// cleared only if this object still exists.
QCoro::Task<> SettingsViewModel::signOut()
{
    QPointer<SettingsViewModel> self(this);
    SessionManager& session = m_services.session;
    setLoggingOut(true);
    bool failed = false;
    try {
        // Any exception from the normal sign-out leads to a backend sign-out with scope "local".
        // An exception there is swallowed too, so the caller never sees an error.
        co_await AuthHelpers::signOut(session);
    } catch (const std::exception&) {
        failed = true;
    }
    // Whatever the server said, this device's session ends.
    if (failed) {
        try {
            const QString scope = QStringLiteral("local");
            co_await session.backend().signOut(scope);
        } catch (const std::exception&) {
        }
    }
    if (self) self->setLoggingOut(false);
}

QCoro::Task<> SettingsViewModel::saveProfile()
{
    // The names are copied before the first await, so edits made on the page during the request do
    // not change what is sent.
    QPointer<SettingsViewModel> self(this);
    SessionManager& session = m_services.session;
    setSavingProfile(true);
    const QString first = m_firstName;
    const QString last = m_lastName;
    QString error;
    try {
        // Throwing here sends the no-user case down the same error path as a failed request.
        if (!session.currentUser()) throw std::runtime_error("No user is signed in.");
        const QString id = json::uuidString(session.currentUser()->id);
        Json values = Json::object();
        values["first_name"] = first;
        values["last_name"] = last;
        BackendQuery query = session.backend().from(QStringLiteral("users"));
        // Only the row whose id equals the signed-in user's id is updated.
        query.update(values).eq(QStringLiteral("id"), id);
        const Json reply = co_await query.execute();
        // No row changed: not ours, or gone; not a success.
        if (!reply.is_array() || reply.empty()) throw std::runtime_error("No row was updated.");
        // The session may have switched users during the await. The local record is updated and
        // republished only when the id still matches.
        if (auto user = session.currentUser(); user && json::uuidString(user->id) == id) {
            user->firstName = first;
            user->lastName = last;
            session.setCurrentUser(user);
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        // An exception with an empty message still counts as a failure.
        if (error.isEmpty()) error = QStringLiteral("Unknown error");
    }
    // If the model was destroyed, no flag or toast is touched.
    if (!self) co_return;
    setSavingProfile(false);
    if (error.isEmpty()) {
        // Clearing the unsaved flag lets followCurrentUser update the names from the session
        // again.
        setHasUnsavedChanges(false);
        showToast(QStringLiteral("Success"), QStringLiteral("Profile updated successfully"),
                  ToastKind::success);
    } else {
        showToast(QStringLiteral("Error"), QStringLiteral("Failed to update profile"), ToastKind::error);
        tlog(QStringLiteral("Error updating profile: ") + error);
    }
}

void SettingsViewModel::checkForUnsavedChanges()
{
    const auto& user = m_services.session.currentUser();
    // Without a user, the flag keeps its last value.
    if (!user) return;
    setHasUnsavedChanges(m_firstName != user->firstName || m_lastName != user->lastName);
}

QCoro::Task<bool> SettingsViewModel::deleteAllTranscripts()
{
    // A run already in progress makes this return false at once, with no toast.
    if (m_isDeletingTranscripts) co_return false;
    QPointer<SettingsViewModel> self(this);
    // The store is held weakly, so the pointer is checked again after the await. A store that
    // vanished meanwhile counts as failure.
    QPointer<LocalTranscriptSaver> store(m_services.transcripts);
    bool all = false;
    // With no store configured, nothing is deleted and the error toast is shown.
    if (store) {
        setDeletingTranscripts(true);
        const bool alsoRecordings = true;
        auto erasing = store->deleteAllTranscripts(alsoRecordings);
        const LocalTranscriptSaver::DeleteAllResult result = co_await std::move(erasing);
        all = store && result.failed == 0;
        // If the model is gone, the result is still returned, but no flag or toast is touched.
        if (!self) co_return all;
        setDeletingTranscripts(false);
    }
    if (all)
        showToast(QStringLiteral("Success"), QStringLiteral("All transcripts have been deleted"),
                  ToastKind::success);
    else
        showToast(QStringLiteral("Error"), QStringLiteral("Some transcripts could not be deleted"),
                  ToastKind::error);
    co_return all;
}

void SettingsViewModel::setDeletingTranscripts(bool v)
{
    if (m_isDeletingTranscripts == v) return;
    m_isDeletingTranscripts = v;
    Q_EMIT isDeletingTranscriptsChanged();
}

} // namespace tarrow
