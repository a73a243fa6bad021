#pragma once

#include "Standin.h"

#include <string>

namespace tarrow::standin {

// Row-level rules as the hosted backend enforces them for the anon and authenticated roles.
struct TablePolicy
{
    enum class Access { Allowed, NoRole, Denied };

    // Whether the role may touch the table at all (anon has no grant on user data: 401).
    // Logs: written by clients, read by nobody.
    static bool isWriteOnly(const std::string& table);
    static bool roleHasGrant(const std::string& table, const Caller& caller);
    static bool canRead(Standin& s, const std::string& table, const Caller& caller, const Json& row);
    // The same rule without the store: activeTeams are the teams the caller is an active member
    // of (activeTeams() below, read beforehand under the lock).
    static bool canRead(const std::string& table, const Caller& caller, const Json& row,
                        const Json& activeTeams);
    static Json activeTeams(Standin& s, const Caller& caller);
    static bool canInsert(Standin& s, const std::string& table, const Caller& caller, const Json& row);
    static bool canUpdateRow(Standin& s, const std::string& table, const Caller& caller, const Json& row);
    // Rules on what a write changes: a user's "referrer_id" never names the user itself and, once
    // set, is never replaced by another.
    static bool canChangeRow(const std::string& table, const Json& before, const Json& after);
    // The first column of values that the role may not write, or empty.
    static std::string forbiddenColumn(const std::string& table, const Json& values);
    static bool isActiveMember(Standin& s, const std::string& userId, const Json& teamId);
};

} // namespace tarrow::standin
