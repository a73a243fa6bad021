#pragma once

#include "account/AccessTokenCache.h"
#include "account/SessionEntry.h"
#include "account/ToastFunction.h"
#include "account/UserModel.h"
#include "models/Announcement.h"
#include "platform/backend/AuthChangeEvent.h"
#include "platform/backend/AuthSession.h"
#include "platform/foundation/TurnQueue.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tarrow {

class Analytics;
class BackendClient;
class Clock;
class CrashReporter;
class ReleaseNotesSink;
class SupabaseSessionManager;
class UserDefaults;
class UserPreferences;

// The signed-in user's state and the running app session, shared by the whole application.
// Every field is written on the main thread; only the access-token cache is read from anywhere.
class SessionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int transcriptCount READ transcriptCount NOTIFY sessionStateChanged)
    Q_PROPERTY(bool sessionStarted READ sessionStarted NOTIFY sessionStateChanged)
    Q_PROPERTY(bool teamEnforcePrivacyMode READ teamEnforcePrivacyMode NOTIFY teamChanged)
    Q_PROPERTY(bool teamAutoDeleteTranscripts READ teamAutoDeleteTranscripts NOTIFY teamChanged)
    Q_PROPERTY(bool teamEnforceNoContext READ teamEnforceNoContext NOTIFY teamChanged)
    Q_PROPERTY(bool isVersionDeprecated READ isVersionDeprecated NOTIFY versionStateChanged)
    Q_PROPERTY(bool hasNewerVersion READ hasNewerVersion NOTIFY versionStateChanged)

public:
    // One step of the start-up sequence of an app session (user fetch, version check, team
    // policy...); each handles its own errors.
    using StartupStep = std::function<QCoro::Task<>(QUuid userId)>;
    using VersionUpdate = std::pair<QString, std::optional<QString>>;
    // The value of a single-column write: text, true/false, integer or floating-point.
    using FieldValue = std::variant<QString, bool, qint64, double>;

    SessionManager(BackendClient& backend, UserDefaults& defaults, Clock& clock, Analytics& analytics,
                   CrashReporter& crashReporter, QString appVersion, QObject* parent = nullptr);
    ~SessionManager() override;

    // The application's version text, "Unknown" when it has none.
    static QString bundleVersion();

    BackendClient& backend() const { return m_backend; }
    Clock& clock() const { return m_clock; }
    Analytics& analytics() const { return m_analytics; }
    CrashReporter& crashReporter() const { return m_crashReporter; }
    SupabaseSessionManager& keeper() const { return *m_keeper; }
    void setToastFunction(ToastFunction toast) { m_toast = std::move(toast); }
    // Shows a toast on the main thread (queued).
    void showToast(ToastRequest toast);

    // --- user ---
    const std::optional<UserModel>& currentUser() const { return m_currentUser; }
    // Posts "UserDataDidChange" after every assignment.
    void setCurrentUser(std::optional<UserModel> user);
    const std::optional<MinimalUserModel>& referringUser() const { return m_referringUser; }
    void setReferringUser(std::optional<MinimalUserModel> user);

    // --- team policy ---
    const std::optional<QUuid>& teamId() const { return m_teamId; }
    void setTeamId(std::optional<QUuid> teamId);
    bool teamEnforcePrivacyMode() const { return m_teamEnforcePrivacyMode; }
    bool teamAutoDeleteTranscripts() const { return m_teamAutoDeleteTranscripts; }
    bool teamEnforceNoContext() const { return m_teamEnforceNoContext; }
    void setTeamPolicy(bool enforcePrivacyMode, bool autoDeleteTranscripts, bool enforceNoContext);

    // --- app session ---
    const QUuid& userId() const { return m_userId; }
    const QString& deviceId() const { return m_deviceId; }
    const QString& appVersion() const { return m_appVersion; }
    const QString& sessionId() const { return m_sessionId; }
    const std::optional<QDateTime>& sessionStartTime() const { return m_sessionStartTime; }
    bool sessionStarted() const { return m_sessionStarted.load(); }
    int transcriptCount() const { return m_transcriptCount; }

    void addStartupStep(StartupStep step) { m_startupSteps.push_back(std::move(step)); }
    // Starts an app session for the user and, without waiting, its start-up sequence: the
    // registered steps, the first "sessions" row, then startupSequenceFinished.
    void startSession(const QUuid& userId);
    void recordTranscriptInSession();
    // Never throws; a failure is logged.
    QCoro::Task<> upsertSessionLog();
    QCoro::Task<> endSession();

    // --- versions and announcements ---
    bool isVersionDeprecated() const { return m_isVersionDeprecated; }
    bool hasNewerVersion() const { return m_hasNewerVersion; }
    const std::optional<QString>& latestVersion() const { return m_latestVersion; }
    const std::vector<VersionUpdate>& versionUpdates() const { return m_versionUpdates; }
    void setVersionState(bool deprecated, bool hasNewer, std::optional<QString> latest,
                         std::vector<VersionUpdate> updates);
    const std::optional<Announcement>& announcement() const { return m_announcement; }
    void setAnnouncement(std::optional<Announcement> announcement);
    QSet<int>& announcementsWithToasts() { return m_announcementsWithToasts; }

    // --- user record (SessionManagerUser.cpp) ---
    // Loads the user's "users" row into currentUser, then the referrer, the team policy and the
    // analytics identity. Never throws.
    QCoro::Task<> fetchUser(QUuid userId);
    QCoro::Task<> fetchReferringUser(QUuid referrerId);
    // Writes one column of the signed-in user's row (3 tries). Throws RuntimeError with the
    // logged message; a write that changes no row fails like any other.
    QCoro::Task<> updateUserField(QString column, FieldValue value);
    // Mirrors the onboarding answers into currentUser; other columns are left to the next fetch.
    void updateLocalUserField(const QString& column, const FieldValue& value);
    static QString fieldValueText(const FieldValue& value);

    // --- usage statistics (SessionManagerStats.cpp) ---
    // Adds a dictation's words and speed to the user's totals. Never throws.
    QCoro::Task<> updateUserStats(qint64 wordCount, double wordsPerMinute);

    // --- team policy (SessionManagerTeam.cpp) ---
    // Where forced settings are written; without it the policy is only published.
    void setUserPreferences(UserPreferences* preferences) { m_preferences = preferences; }
    QCoro::Task<> checkTeamMembership();
    QCoro::Task<> assignTeam();
    QCoro::Task<> fetchTeamSettings(QUuid teamId);

    // --- versions, announcements, release notes (SessionManagerVersions.cpp) ---
    // -1, 0 or 1; pieces split at "." read as integers (a number prefix, else 0), padded with 0.
    static int compareVersions(const QString& a, const QString& b);
    QCoro::Task<> checkAppVersion();
    QCoro::Task<> fetchAnnouncements();
    void applyAnnouncement(const QString& message, AnnouncementSeverity severity, int id);
    // Where new release notes go; without it the fetch only logs.
    void setReleaseNotesSink(ReleaseNotesSink* sink) { m_releaseNotes = sink; }
    QCoro::Task<> fetchChangelogEntries();

    // --- access token ---
    void cacheJWT(std::optional<QString> token);
    void clearJWTCache();
    // The cached token, else the backend's session (refreshed once when needed). Throws the
    // backend's error after posting "SessionExpired" when no token can be had.
    QCoro::Task<QString> getJWT();
    void showSessionExpired();

Q_SIGNALS:
    void currentUserChanged();
    void referringUserChanged();
    void teamChanged();
    void sessionStateChanged();
    void versionStateChanged();
    void announcementChanged();
    void appSessionStarted(QUuid userId);
    void startupSequenceFinished();
    void appSessionEnded();
    void sessionRowWritten();
    void statsWritten();

private:
    void handleAuthEvent(AuthChangeEvent event, const std::optional<AuthSession>& session);
    QCoro::Task<> runStartupSequence(QUuid userId, QString sessionId);
    QCoro::Task<> writeSessionRow(SessionEntry row);
    SessionEntry currentRow() const;
    void identifyUser(const UserModel& user);
    QCoro::Task<> writeStats(QUuid userId, qint64 total, std::vector<qint64> list);

    BackendClient& m_backend;
    Clock& m_clock;
    Analytics& m_analytics;
    CrashReporter& m_crashReporter;
    SupabaseSessionManager* m_keeper;
    ToastFunction m_toast;
    std::vector<StartupStep> m_startupSteps;

    std::optional<UserModel> m_currentUser;
    std::optional<MinimalUserModel> m_referringUser;
    std::optional<QUuid> m_teamId;
    bool m_teamEnforcePrivacyMode = false;
    bool m_teamAutoDeleteTranscripts = false;
    bool m_teamEnforceNoContext = false;
    std::optional<QDateTime> m_sessionStartTime;
    QUuid m_userId;
    QString m_deviceId;
    QString m_appVersion;
    std::atomic_bool m_sessionStarted{false};
    int m_transcriptCount = 0;
    QString m_sessionId;
    bool m_isVersionDeprecated = false;
    bool m_hasNewerVersion = false;
    std::optional<QString> m_latestVersion;
    std::vector<VersionUpdate> m_versionUpdates;
    std::optional<Announcement> m_announcement;
    QSet<int> m_announcementsWithToasts;
    AccessTokenCache m_token;
    // Counts the sign-outs: a reply that set out before one belongs to the account that left.
    quint64 m_accountEpoch = 0;
    TurnQueue m_rowTurns{this};   // session-row writes, one at a time in call order
    TurnQueue m_statsTurns{this}; // the same for the statistics writes
    UserPreferences* m_preferences = nullptr;
    ReleaseNotesSink* m_releaseNotes = nullptr;
};

} // namespace tarrow
