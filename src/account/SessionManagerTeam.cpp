// The team policy of SessionManager: membership, team and the team's settings.
#include "account/BackendRows.h"
#include "account/ErrorText.h"
#include "account/SessionManager.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Logger.h"
#include "preferences/UserPreferences.h"

#include <QPointer>

namespace tarrow {

namespace {
// Decodes the one column selected in assignTeam; team_id is read as required text and converted
// with uuidOrThrow.
struct TeamMemberResult
{
    QUuid teamId;
    static TeamMemberResult fromJson(const Json& row)
    {
        JsonReader r(row);
        return {uuidOrThrow(r.required<QString>("team_id"), "team_id")};
    }
};

// All three flags are read with required, matching the three columns fetchTeamSettings selects.
struct TeamSettings
{
    bool enforcePrivacyMode = false;
    bool autoDeleteTranscripts = false;
    bool enforceNoContext = false;
    static TeamSettings fromJson(const Json& row)
    {
        JsonReader r(row);
        return {r.required<bool>("enforce_privacy_mode"), r.required<bool>("auto_delete_transcripts"),
                r.required<bool>("enforce_no_context")};
    }
};

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

QCoro::Task<> SessionManager::checkTeamMembership()
{
    QPointer<SessionManager> self(this);
    // Taken before any await: a sign-out raises m_accountEpoch, and a reply that comes back under
    // an older epoch belongs to the account that left and is dropped.
    const quint64 epoch = m_accountEpoch;
    // Without a user only the team id is cleared; the policy flags keep their values.
    if (!m_currentUser) {
        tlog(QStringLiteral("No current user to check team status for."));
        setTeamId(std::nullopt);
        co_return;
    }
    const QString id = json::uuidString(m_currentUser->id);
    BackendClient& backend = m_backend;
    bool active = false;
    try {
        Json params = Json::object();
        params["p_user_id"] = id;
        const QString procedure = QStringLiteral("is_user_active_team_member");
        const Json reply = co_await backend.rpc(procedure, params);
        // Anything but a JSON boolean counts as a failure and, like a failed call, clears the team
        // id.
        if (!reply.is_boolean()) throw DecodeError(QStringLiteral("expected a boolean"));
        active = reply.get<bool>();
    } catch (...) {
        // The text is taken inside the handler, where current_exception still holds the error,
        // before the epoch check can return.
        const QString error = describeException(std::current_exception());
        // A stale failure changes nothing and is not even logged.
        if (!self || m_accountEpoch != epoch) co_return;
        tlog(QStringLiteral("Failed to check team membership status: ") + error);
        setTeamId(std::nullopt);
        co_return;
    }
    if (!self || m_accountEpoch != epoch) co_return;
    tlog(QStringLiteral("User %1 active team member status: %2").arg(id, boolText(active)));
    // Active members go on to fetch their team and its settings; for others only the team id is
    // cleared.
    if (active)
        co_await assignTeam();
    else
        setTeamId(std::nullopt);
}

QCoro::Task<> SessionManager::assignTeam()
{
    QPointer<SessionManager> self(this);
    const quint64 epoch = m_accountEpoch;
    // Here a missing user clears both the team id and the policy.
    if (!m_currentUser) {
        setTeamId(std::nullopt);
        setTeamPolicy(false, false, false);
        co_return;
    }
    const QString id = json::uuidString(m_currentUser->id);
    BackendClient& backend = m_backend;
    std::vector<TeamMemberResult> rows;
    try {
        BackendQuery query = backend.from(QStringLiteral("team_members"));
        // At most one active seat is read; for a user with several, only the first row the backend
        // returns is used.
        query.select(QStringLiteral("team_id"))
            .eq(QStringLiteral("user_id"), id)
            .eq(QStringLiteral("seat_status"), QStringLiteral("active"))
            .limit(1);
        const Json reply = co_await query.execute();
        rows = decodeRows<TeamMemberResult>(reply);
    } catch (...) {
        const QString error = describeException(std::current_exception());
        if (!self || m_accountEpoch != epoch) co_return;
        tlog(QStringLiteral("Failed to assign team ID: ") + error);
        // A failed lookup clears the team id but leaves the policy flags as they were.
        setTeamId(std::nullopt);
        co_return;
    }
    if (!self || m_accountEpoch != epoch) co_return;
    // No active seat: both team and policy go back to their defaults.
    if (rows.empty()) {
        setTeamId(std::nullopt);
        setTeamPolicy(false, false, false);
        tlog(QStringLiteral("No active team membership found for user ") + id);
        co_return;
    }
    const QUuid teamId = rows.front().teamId;
    setTeamId(teamId);
    tlog(QStringLiteral("Assigned team ID: %1 to user %2").arg(json::uuidString(teamId), id));
    // Awaited, so checkTeamMembership finishes only after the settings are applied.
    co_await fetchTeamSettings(teamId);
}

QCoro::Task<> SessionManager::fetchTeamSettings(QUuid teamId)
{
    QPointer<SessionManager> self(this);
    const quint64 epoch = m_accountEpoch;
    BackendClient& backend = m_backend;
    std::vector<TeamSettings> rows;
    try {
        BackendQuery query = backend.from(QStringLiteral("teams"));
        // The column list matches the three keys TeamSettings reads.
        query.select(QStringLiteral("enforce_privacy_mode, auto_delete_transcripts, enforce_no_context"))
            .eq(QStringLiteral("id"), json::uuidString(teamId))
            .limit(1);
        const Json reply = co_await query.execute();
        rows = decodeRows<TeamSettings>(reply);
    } catch (...) {
        const QString error = describeException(std::current_exception());
        if (!self || m_accountEpoch != epoch) co_return;
        tlog(QStringLiteral("Failed to fetch team settings: ") + error);
        // A failed fetch resets every flag to false.
        setTeamPolicy(false, false, false);
        co_return;
    }
    // With no team row the policy keeps its current values and nothing is logged.
    if (!self || m_accountEpoch != epoch || rows.empty()) co_return;
    const TeamSettings team = rows.front();
    setTeamPolicy(team.enforcePrivacyMode, team.autoDeleteTranscripts, team.enforceNoContext);
    // The policy only forces: a lifted policy never gives back the user's earlier choice.
    if (m_preferences && team.enforcePrivacyMode) {
        // Each forced change is saved at once, separately for privacy and for context.
        m_preferences->update([](Preferences& p) { p.privacyMode = true; });
        m_preferences->savePreferences();
    }
    if (m_preferences && team.enforceNoContext) {
        m_preferences->update([](Preferences& p) { p.contextAwareness = false; });
        m_preferences->savePreferences();
    }
    tlog(QStringLiteral("Team settings loaded - Privacy Mode: %1, Auto-Delete: %2, No Context: %3")
             .arg(boolText(team.enforcePrivacyMode), boolText(team.autoDeleteTranscripts),
                  boolText(team.enforceNoContext)));
}

} // namespace tarrow
