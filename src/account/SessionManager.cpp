/*
 * Keeps the signed-in user's state, team policy, and version and announcement state, emitting a
 * change signal after each assignment, and drives the app session. startSession resets the
 * counters and starts the registered start-up steps without waiting; each recorded transcript
 * raises the count and rewrites the "sessions" row; endSession clears user, team and referrer
 * before one last row write. Row writes queue on m_rowTurns so they land in call order. Coroutines
 * hold a QPointer so they stop if the manager is destroyed while they are suspended.
 */
#include "account/SessionManager.h"

#include "account/DeviceIdentifier.h"
#include "account/DoubleText.h"
#include "account/ErrorText.h"
#include "account/SupabaseSessionManager.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"

#include <QCoreApplication>
#include <QPointer>

namespace tarrow {

// m_userId starts as a random UUID until startSession sets the real one, and each construction
// gets a fresh session id; an empty appVersion becomes "Unknown".
SessionManager::SessionManager(BackendClient& backend, UserDefaults& defaults, Clock& clock,
                               Analytics& analytics, CrashReporter& crashReporter, QString appVersion,
                               QObject* parent)
    : QObject(parent), m_backend(backend), m_clock(clock), m_analytics(analytics),
      m_crashReporter(crashReporter), m_toast(loggingToast()), m_userId(QUuid::createUuid()),
      m_deviceId(DeviceIdentifier::getOrCreate(defaults)),
      m_appVersion(appVersion.isEmpty() ? QStringLiteral("Unknown") : std::move(appVersion)),
      m_sessionId(json::newUuidString())
{
    // Parented to this, so Qt deletes the keeper together with the manager.
    m_keeper = new SupabaseSessionManager(backend, *this, clock, this);
    connect(&backend, &BackendClient::authStateChanged, this, &SessionManager::handleAuthEvent);
}

SessionManager::~SessionManager() = default;

QString SessionManager::bundleVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("Unknown") : version;
}

void SessionManager::showToast(ToastRequest toast)
{
    // The toast function is read when the toast shows: one the shell sets meanwhile still shows it.
    queueToast(
        [this](const ToastRequest& t) {
            // m_toast may still be empty if setToastFunction was never called; the toast is then
            // dropped.
            if (m_toast) m_toast(t);
        },
        std::move(toast), this);
}

void SessionManager::setCurrentUser(std::optional<UserModel> user)
{
    m_currentUser = std::move(user);
    Q_EMIT currentUserChanged();
    NotificationCenter::shared().post(QString::fromLatin1(Notifications::UserDataDidChange));
}

void SessionManager::setReferringUser(std::optional<MinimalUserModel> user)
{
    m_referringUser = std::move(user);
    Q_EMIT referringUserChanged();
}

void SessionManager::setTeamId(std::optional<QUuid> teamId)
{
    m_teamId = std::move(teamId);
    Q_EMIT teamChanged();
}

void SessionManager::setTeamPolicy(bool enforcePrivacyMode, bool autoDeleteTranscripts, bool enforceNoContext)
{
    m_teamEnforcePrivacyMode = enforcePrivacyMode;
    m_teamAutoDeleteTranscripts = autoDeleteTranscripts;
    m_teamEnforceNoContext = enforceNoContext;
    Q_EMIT teamChanged();
}

void SessionManager::setVersionState(bool deprecated, bool hasNewer, std::optional<QString> latest,
                                     std::vector<VersionUpdate> updates)
{
    m_isVersionDeprecated = deprecated;
    m_hasNewerVersion = hasNewer;
    m_latestVersion = std::move(latest);
    m_versionUpdates = std::move(updates);
    Q_EMIT versionStateChanged();
}

void SessionManager::setAnnouncement(std::optional<Announcement> announcement)
{
    m_announcement = std::move(announcement);
    Q_EMIT announcementChanged();
}

void SessionManager::startSession(const QUuid& userId)
{
    // State is reset before the signals so listeners already see the new session's id, user and
    // zero count.
    m_sessionStartTime = m_clock.now();
    m_userId = userId;
    m_transcriptCount = 0;
    m_sessionId = json::newUuidString();
    m_sessionStarted = true;
    Q_EMIT sessionStateChanged();
    Q_EMIT appSessionStarted(userId);
    // Not awaited: the sequence runs on by itself. It gets the session id by value so it can later
    // tell whether this session is still the current one.
    [[maybe_unused]] auto sequence = runStartupSequence(userId, m_sessionId);
}

QCoro::Task<> SessionManager::runStartupSequence(QUuid userId, QString sessionId)
{
    QPointer<SessionManager> self(this);
    // A copy, so a step that calls addStartupStep cannot disturb the loop; steps added now run
    // from the next session on.
    const auto steps = m_startupSteps;
    for (const auto& step : steps) {
        try {
            co_await step(userId);
        } catch (...) {
            // A failed step is logged and the remaining steps still run.
            tlog(QStringLiteral("Start-up step failed: ") + describeException(std::current_exception()));
        }
        if (!self) co_return;
    }
    // A session that ended (or was replaced) meanwhile gets no first row and no keeper.
    if (!self || !m_sessionStarted || m_sessionId != sessionId) co_return;
    co_await upsertSessionLog();
    // Checked again after the write: if endSession or another startSession ran while it was
    // suspended, the signal belongs to no current session.
    if (self && m_sessionStarted && m_sessionId == sessionId) Q_EMIT startupSequenceFinished();
}

void SessionManager::recordTranscriptInSession()
{
    ++m_transcriptCount;
    Q_EMIT sessionStateChanged();
    // The count is raised before the row is built, so this write carries it; the write itself is
    // not awaited.
    [[maybe_unused]] auto write = upsertSessionLog();
}

SessionEntry SessionManager::currentRow() const
{
    SessionEntry row;
    row.id = json::parseUuid(m_sessionId);
    row.userId = m_userId;
    row.deviceId = m_deviceId;
    row.appVersion = m_appVersion;
    row.transcriptCount = m_transcriptCount;
    row.startTime = m_sessionStartTime;
    row.endTime = row.updatedAt = m_clock.now();
    return row;
}

QCoro::Task<> SessionManager::upsertSessionLog()
{
    // The row is built now, at call time, so a write that waits its turn still carries the count
    // of this moment.
    return writeSessionRow(currentRow());
}

QCoro::Task<> SessionManager::writeSessionRow(SessionEntry row)
{
    // One write at a time, in order: overlapping writes could land out of order and leave the row
    // with an older count than the session had.
    QPointer<SessionManager> self(this);
    // Waits until every earlier write has called finish.
    co_await m_rowTurns.take();
    try {
        BackendQuery query = m_backend.from(QStringLiteral("sessions"));
        query.upsert(row.toJson(), QStringLiteral("id"));
        co_await query.execute();
    } catch (...) {
        tlog(QStringLiteral("Failed to upsert session log: ") + describeException(std::current_exception()));
    }
    // Once the manager is gone its queue went with it, so nothing more is touched.
    if (!self) co_return;
    m_rowTurns.finish();
    Q_EMIT sessionRowWritten();
}

QCoro::Task<> SessionManager::endSession()
{
    if (!m_sessionStarted) co_return;
    // Milliseconds to seconds, e.g. 90 500 ms gives 90.5; 0 when no start time is set.
    const double length = m_sessionStartTime ? m_sessionStartTime->msecsTo(m_clock.now()) / 1000.0 : 0.0;
    tlog(QStringLiteral("Ending session - Length: %1 seconds").arg(doubleText(length)));
    // Built before the reset so the last row still carries this session's count and start time.
    const SessionEntry row = currentRow();

    m_sessionStarted = false;
    // Raising the epoch makes team replies that set out before this sign-out discard themselves.
    ++m_accountEpoch;
    m_sessionStartTime.reset();
    m_transcriptCount = 0;
    Q_EMIT sessionStateChanged();
    setCurrentUser(std::nullopt);
    // The next user must not inherit this one's team policy or referrer (saved settings stay).
    setTeamId(std::nullopt);
    setTeamPolicy(false, false, false);
    setReferringUser(std::nullopt);
    Q_EMIT appSessionEnded();

    // Goes through the same queue, so it lands after any write still pending.
    co_await writeSessionRow(row);
}

} // namespace tarrow
