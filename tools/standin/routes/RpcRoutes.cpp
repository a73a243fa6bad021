// /rest/v1/rpc: the remote procedures.
#include "PostgrestQuery.h"
#include "Standin.h"

#include <httplib.h>

namespace tarrow::standin {

namespace {
// Every RPC error has this one body shape: code and message, with details and hint always null.
void rpcError(httplib::Response& res, int status, const std::string& code, const std::string& message)
{
    reply(res, status, Json{{"code", code}, {"details", nullptr}, {"hint", nullptr}, {"message", message}});
}

// Collects one summary per user whose referrer_id equals the given id under sameKey. An absent
// email becomes JSON null, and no match gives an empty array.
Json referralsOf(Standin& s, const std::string& referrer)
{
    Json out = Json::array();
    for (const auto& u : s.rows("users"))
        if (sameKey(u.value("referrer_id", Json()), Json(referrer), true))
            out.push_back(Json{{"user_id", u["id"]},
                               {"first_name", u["first_name"]},
                               {"last_name", u["last_name"]},
                               {"email", u.value("email", Json())}});
    return out;
}

// The store lock is held for the whole call. The checks run in order: API key (401), bearer
// caller, a JSON-object body (400), then the anonymous rule. A function is answered only when both
// its name and its required parameter match. A known name without that parameter falls through to
// the 404, as does any unknown name.
void handleRpc(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    if (!s.apiKeyValid(req)) return rpcError(res, 401, "PGRST000", "Invalid API key");
    Refusal refusal;
    auto caller = s.resolve(req, &refusal);
    if (!caller) return rpcError(res, refusal.status, refusal.code, refusal.message);
    // The name captured by the route pattern, made only of letters, digits and underscores.
    const std::string name = req.matches[1];
    auto params = parseBody(req);
    if (!params || !params->is_object()) return rpcError(res, 400, "PGRST102", "Invalid body");
    auto need = [&](const char* key) { return params->contains(key); };
    // This is the only function an unauthenticated caller may use. Every other name needs a
    // signed-in caller.
    const bool anonAllowed = name == "check_workos_organization";
    if (!caller->authenticated && !anonAllowed)
        return rpcError(res, 401, "42501", "permission denied for function " + name);

    // A caller may ask only about itself, and another id gets 403 rather than false. Any one
    // team_members row of the caller with seat_status "active" makes the answer true.
    if (name == "is_user_active_team_member" && need("p_user_id")) {
        if (!sameKey((*params)["p_user_id"], Json(caller->userId), true))
            return rpcError(res, 403, "42501", "permission denied for function " + name);
        bool active = false;
        for (const auto& m : s.rows("team_members"))
            if (sameKey(m.value("user_id", Json()), Json(caller->userId), true) &&
                m.value("seat_status", "") == "active")
                active = true;
        return reply(res, 200, active);
    }
    // Compares with JSON equality, so a numeric input never matches a string code. The first
    // matching user's id is returned. With no match the body is a literal JSON null with status
    // 200, not an error.
    if (name == "get_user_id_by_referral_code" && need("referral_code_input")) {
        for (const auto& u : s.rows("users"))
            if (u.value("referral_code", Json()) == (*params)["referral_code_input"])
                return reply(res, 200, u["id"]);
        return res.status = 200, res.set_content("null", "application/json");
    }
    if (name == "get_user_referrals" && need("referrer_user_id")) {
        const Json& id = (*params)["referrer_user_id"];
        // Only the caller's own referrals are listed. A non-string id or someone else's id gets an
        // empty array, not an error.
        const bool own = id.is_string() && sameKey(id, Json(caller->userId), true);
        return reply(res, 200, own ? referralsOf(s, caller->userId) : Json::array());
    }
    if (name == "check_workos_organization" && need("email")) {
        const std::string email = (*params)["email"].is_string() ? (*params)["email"].get<std::string>() : "";
        const std::string domain =
            lower(email.substr(email.find('@') == std::string::npos ? email.size() : email.find('@') + 1));
        for (const auto& c : s.ssoConnections)
            if (c.value("domain", "") == domain)
                return reply(res, 200,
                             c["connection_id"].is_string()
                                 ? Json{{"valid", true}, {"connectionId", c["connection_id"]}}
                                 : Json{{"valid", true}}); // an organisation without a connection yet
        return reply(res, 200, Json{{"valid", false}});
    }
    rpcError(res, 404, "PGRST202", "Could not find the function " + name + " with the given parameters");
}
} // namespace

// The handler keeps a reference to s, so the Standin must outlive the server.
void addRpcRoutes(httplib::Server& server, Standin& s)
{
    s.route(server, "POST", R"(/rest/v1/rpc/([A-Za-z0-9_]+))",
            [&s](const auto& req, auto& res) { handleRpc(s, req, res); });
}

} // namespace tarrow::standin
