/*
 * Decides, per table and caller, whether a row may be read, inserted or updated, and which changes
 * and columns a write may carry. A row belongs to a caller when its user-id column matches the
 * caller's userId under sameKey, and only for a signed-in caller. Team access comes from
 * "team_members" rows whose seat_status is "active". The store-reading canRead gathers active
 * teams only for "teams", then hands over to the overload that needs no store.
 */
#include "TablePolicy.h"

#include "PostgrestQuery.h"

#include <algorithm>
#include <set>

namespace tarrow::standin {

namespace {
// Readable by anyone, anon included; roleHasGrant and canRead both consult it.
const std::set<std::string> kPublicTables = {"app_versions", "announcements", "app_config"};
// Gives anon a grant so canInsert can accept error reports with no user_id.
const std::set<std::string> kAnonInsertTables = {"error_logs"};

// Columns the application writes; everything else of these tables is the server's.
const std::map<std::string, std::set<std::string>> kWritableColumns = {
    {"users",
     {"first_name", "last_name", "role", "onboarding_source", "onboarding_use_case",
      "onboarding_privacy_mode", "words_spoken", "words_per_minute_array", "glossary", "glossary_updated_at",
      "referrer_id"}},
    {"teams", {"shared_dictionary"}},
    {"sessions",
     {"id", "user_id", "device_id", "app_version", "transcript_count", "start_time", "end_time",
      "updated_at"}},
};

// A row without the column, or an anon caller, is never an owner.
bool ownedBy(const Json& row, const char* column, const Caller& caller)
{
    return caller.authenticated && row.contains(column) && sameKey(row[column], Json(caller.userId), true);
}
} // namespace

bool TablePolicy::isWriteOnly(const std::string& table)
{
    return table == "error_logs" || table == "transcript_logs";
}

bool TablePolicy::roleHasGrant(const std::string& table, const Caller& caller)
{
    // Anon has a grant only on the public and anon-insert tables; every other table answers 401.
    return caller.authenticated || kPublicTables.count(table) || kAnonInsertTables.count(table);
}

bool TablePolicy::isActiveMember(Standin& s, const std::string& userId, const Json& teamId)
{
    // Scans every membership row on each call; a row missing seat_status reads as "" and so never
    // counts as active.
    for (const auto& m : s.rows("team_members"))
        if (sameKey(m.value("user_id", Json()), Json(userId), true) &&
            sameKey(m.value("team_id", Json()), teamId, true) &&
            m.value("seat_status", std::string()) == "active")
            return true;
    return false;
}

Json TablePolicy::activeTeams(Standin& s, const Caller& caller)
{
    Json teams = Json::array();
    // Anon gets an empty list, so it can read no team.
    if (!caller.authenticated) return teams;
    for (const auto& m : s.rows("team_members"))
        if (sameKey(m.value("user_id", Json()), Json(caller.userId), true) &&
            m.value("seat_status", std::string()) == "active")
            teams.push_back(m.value("team_id", Json()));
    return teams;
}

bool TablePolicy::canRead(Standin& s, const std::string& table, const Caller& caller, const Json& row)
{
    // Only "teams" needs the membership scan, so other tables skip reading team_members.
    return canRead(table, caller, row, table == "teams" ? activeTeams(s, caller) : Json::array());
}

bool TablePolicy::canRead(const std::string& table, const Caller& caller, const Json& row,
                          const Json& activeTeams)
{
    if (kPublicTables.count(table)) return true;
    if (table == "users") return ownedBy(row, "id", caller);
    if (table == "sessions" || table == "team_members") return ownedBy(row, "user_id", caller);
    if (table == "teams") {
        const Json id = row.value("id", Json());
        // For example, activeTeams ["t1"] and a row with id "t1" give true, while id "t2" gives
        // false.
        return caller.authenticated && std::any_of(activeTeams.begin(), activeTeams.end(),
                                                   [&](const Json& team) { return sameKey(team, id, true); });
    }
    // Every table not named above, the logs included, is unreadable.
    return false; // logs are write-only
}

bool TablePolicy::canInsert(Standin&, const std::string& table, const Caller& caller, const Json& row)
{
    if (table == "sessions") return ownedBy(row, "user_id", caller);
    if (table == "transcript_logs") return caller.authenticated;
    if (table == "error_logs") {
        const Json uid = row.value("user_id", Json());
        // A null user_id lets anon report an error; a set user_id must be the caller's own, so
        // "u2" from caller "u1" is refused.
        return uid.is_null() || (caller.authenticated && sameKey(uid, Json(caller.userId), true));
    }
    return false;
}

bool TablePolicy::canUpdateRow(Standin& s, const std::string& table, const Caller& caller, const Json& row)
{
    if (table == "users") return ownedBy(row, "id", caller);
    if (table == "sessions") return ownedBy(row, "user_id", caller);
    if (table == "teams")
        return caller.authenticated && isActiveMember(s, caller.userId, row.value("id", Json()));
    return false;
}

bool TablePolicy::canChangeRow(const std::string& table, const Json& before, const Json& after)
{
    if (table != "users") return true;
    const Json was = before.value("referrer_id", Json());
    const Json now = after.value("referrer_id", Json());
    // A user naming itself as its own referrer, for example id "u1" with referrer_id "u1", is
    // refused.
    if (!now.is_null() && sameKey(now, after.value("id", Json()), true)) return false;
    // A null earlier value accepts any new one; "r1" changed to "r2" is refused.
    return was.is_null() || sameKey(was, now, true);
}

std::string TablePolicy::forbiddenColumn(const std::string& table, const Json& values)
{
    // A table without a writable list makes its first given column forbidden; empty values return
    // "".
    auto it = kWritableColumns.find(table);
    for (auto v = values.begin(); v != values.end(); ++v)
        if (it == kWritableColumns.end() || !it->second.count(v.key())) return v.key();
    return {};
}

} // namespace tarrow::standin
