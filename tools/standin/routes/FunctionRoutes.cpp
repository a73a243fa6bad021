// /functions/v1: the edge functions.
#include "PostgrestQuery.h"
#include "Standin.h"

#include <set>

#include <httplib.h>

namespace tarrow::standin {

namespace {
// s.mutex is held for the whole call. Any caller that resolves passes the first check, after which
// a JSON object body is required and the name captured by the route picks the function; an unknown
// name gets 404.
void handleFunction(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    Refusal refusal;
    auto caller = s.resolve(req, &refusal);
    if (!caller) return reply(res, 401, Json{{"msg", "Invalid JWT"}});
    auto body = parseBody(req);
    if (!body || !body->is_object()) return reply(res, 400, Json{{"error", "Invalid JSON body"}});
    const std::string name = req.matches[1];

    if (name == "get-user-by-id") {
        if (!caller->authenticated) return reply(res, 401, Json{{"error", "Unauthorized"}});
        if (!body->contains("userId") || !(*body)["userId"].is_string())
            return reply(res, 400, Json{{"error", "userId is required"}});
        // A user reads its own record; of another user only the name of the one who referred it.
        const Json users = s.rows("users");
        // One pass over users finds both rows. The uuid comparison ignores letter case, so an id
        // asked for in capitals still matches.
        const Json* self = nullptr;
        const Json* asked = nullptr;
        for (const auto& u : users) {
            if (sameKey(u["id"], Json(caller->userId), true)) self = &u;
            if (sameKey(u["id"], (*body)["userId"], true)) asked = &u;
        }
        // The pointers are equal only when the asked id is the caller's own row. email and
        // is_affiliate are added only when they are not null.
        if (asked && asked == self) {
            Json out{{"id", self->at("id")},
                     {"first_name", self->at("first_name")},
                     {"last_name", self->at("last_name")}};
            if (!self->value("email", Json()).is_null()) out["email"] = self->at("email");
            if (!self->value("is_affiliate", Json()).is_null())
                out["is_affiliate"] = self->at("is_affiliate");
            return reply(res, 200, out);
        }
        // Otherwise the caller's referrer_id must name the asked user; a missing or null referrer
        // never equals a string id.
        if (asked && self && sameKey(self->value("referrer_id", Json()), asked->at("id"), true))
            return reply(res, 200,
                         Json{{"id", asked->at("id")},
                              {"first_name", asked->at("first_name")},
                              {"last_name", asked->at("last_name")}});
        // The same 404 is given whether the user does not exist or is not visible to the caller.
        return reply(res, 404, Json{{"error", "User not found"}});
    }
    if (name == "submit-bug-report") {
        // Kept in memory only, a report would reach nobody: it is not taken as if it were sent.
        if (s.offline)
            return reply(res, 503,
                         Json{{"code", "hosted_service_required"},
                              {"error", "Bug reports need the hosted service: Tarrow is running offline and "
                                        "cannot send them."}});
        // A description that is not a string counts as empty. A text of only spaces, newlines and
        // tabs is refused with 400.
        const std::string description =
            body->value("description", Json("")).is_string() ? (*body)["description"].get<std::string>() : "";
        if (description.find_first_not_of(" \n\t") == std::string::npos)
            return reply(res, 400, Json{{"error", "Description is required"}});
        // The form sends the levels as it shows them ("Low" ... "Critical"); lower case is kept too.
        static const std::set<std::string> levels{"Low", "Medium", "High", "Critical",
                                                  "low", "medium", "high", "critical"};
        const Json severity = body->value("severity", Json());
        if (!severity.is_string() || !levels.count(severity.get<std::string>()))
            return reply(res, 400, Json{{"error", "Invalid severity"}});
        // The whole body is kept, extra fields included, under a fresh id that is also returned to
        // the caller.
        Json report = *body;
        report["id"] = s.newUuid();
        s.bugReports.push_back(report);
        return reply(res, 200, Json{{"success", true}, {"id", report["id"]}});
    }
    reply(res, 404, Json{{"error", "Function not found"}});
}
} // namespace

void addFunctionRoutes(httplib::Server& server, Standin& s)
{
    // The pattern allows only letters, digits, "_" and "-" in the name, and matches[1] carries it
    // to handleFunction.
    s.route(server, "POST", R"(/functions/v1/([A-Za-z0-9_-]+))",
            [&s](const auto& req, auto& res) { handleFunction(s, req, res); });
}

} // namespace tarrow::standin
