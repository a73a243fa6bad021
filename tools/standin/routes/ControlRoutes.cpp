// /__control: what tests use to arrange and inspect the stand-in. Never logged.
#include "Standin.h"

#include <httplib.h>

namespace tarrow::standin {

namespace {
// Only "path" is required and it must be a string. Every other field has a default: any method,
// status 0, null body, no delay, not malformed, not dropped, and times -1.
void handleFault(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    auto body = parseBody(req);
    if (!body || !body->is_object() || !body->value("path", Json()).is_string())
        return reply(res, 400, Json{{"error", "path required"}});
    Fault f;
    f.method = body->value("method", "");
    f.path = (*body)["path"].get<std::string>();
    f.status = body->value("status", 0);
    f.body = body->value("body", Json());
    f.delayMs = body->value("delay_ms", 0);
    f.malformed = body->value("malformed", false);
    f.drop = body->value("drop", false);
    f.remaining = body->value("times", -1);
    // The lock is taken only after the body is parsed, and faults and anyFaults change together
    // under it. The DELETE route clears both at once, so the flag stays in step with the list.
    std::lock_guard lock(s.mutex);
    s.faults.push_back(f);
    s.anyFaults = true;
    reply(res, 200, Json::object());
}

// With "replace" true the table is emptied inside the same transaction that inserts the new rows.
// Rows are inserted one by one through insertRow.
void handleSeed(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    auto body = parseBody(req);
    if (!body || !body->is_object() || !body->value("table", Json()).is_string() ||
        !body->value("rows", Json()).is_array())
        return reply(res, 400, Json{{"error", "table and rows required"}});
    // The schema lookup needs the lock as well. An unknown table is refused before any transaction
    // opens, so nothing is touched.
    std::lock_guard lock(s.mutex);
    const std::string table = (*body)["table"];
    if (!s.schema.contains(table)) return reply(res, 404, Json{{"error", "unknown table"}});
    Store::Transaction tx(s.store);
    if (body->value("replace", false)) s.store.clearRows(table);
    for (const auto& row : (*body)["rows"])
        s.insertRow(table, row);
    tx.commit();
    reply(res, 200, Json::object());
}

void handleRows(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    const std::string table = req.get_param_value("table");
    // bug_reports is answered from the in-memory list, not the store, and this check comes before
    // the schema check.
    if (table == "bug_reports") return reply(res, 200, s.bugReports);
    if (!s.schema.contains(table)) return reply(res, 404, Json{{"error", "unknown table"}});
    reply(res, 200, s.rows(table));
}

// The link a mail carries: a sign-up mail's confirms the address here; a recovery mail's hands
// the token hash to the redirect address (the application verifies it itself).
std::string mailLink(const MailItem& m, const std::string& host)
{
    // The token is appended with "?" or "&" depending on what the address already holds: "/reset"
    // gives "/reset?token=H", and "/reset?a=1" gives "/reset?a=1&token=H".
    if (m.kind == "recovery" && !m.redirectTo.empty())
        return m.redirectTo + (m.redirectTo.find('?') == std::string::npos ? "?" : "&") +
               "token=" + percentEncode(m.tokenHash);
    // Every other mail, including a recovery mail with no redirect, points at this server's verify
    // route under the Host the test used, always over http.
    std::string link = "http://" + host + "/auth/v1/verify?token=" + percentEncode(m.tokenHash) +
                       "&type=" + percentEncode(m.kind);
    if (!m.redirectTo.empty()) link += "&redirect_to=" + percentEncode(m.redirectTo);
    return link;
}

void handleMail(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    Json out = Json::array();
    // Without the email parameter every mail is listed. With it, addresses are compared in lower
    // case, so the case a test uses does not matter.
    for (const auto& m : s.mail)
        if (!req.has_param("email") || lower(m.email) == lower(req.get_param_value("email")))
            out.push_back(Json{{"email", m.email},
                               {"kind", m.kind},
                               {"token", m.token},
                               {"token_hash", m.tokenHash},
                               {"redirect_to", m.redirectTo},
                               {"link", mailLink(m, req.get_header_value("Host"))},
                               {"used", m.used}});
    reply(res, 200, out);
}

// Defaults are an empty password, a confirmed account and empty metadata, always with provider
// "email". An id that is not a string is passed as an empty string.
void handleAuthUser(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    auto body = parseBody(req);
    if (!body || !body->is_object() || !body->value("email", Json()).is_string())
        return reply(res, 400, Json{{"error", "email required"}});
    std::lock_guard lock(s.mutex);
    const Json id = body->value("id", Json());
    const AuthAccount a =
        s.createAccount((*body)["email"], body->value("password", ""), body->value("confirmed", true),
                        body->value("user_metadata", Json::object()), "email",
                        id.is_string() ? id.get<std::string>() : std::string());
    reply(res, 200, s.userJson(a));
}
} // namespace

void addControlRoutes(httplib::Server& server, Standin& s)
{
    // Each handler holds s.mutex while it changes the shared state. The lambdas capture s by
    // reference, so s must outlive the server.
    server.Post("/__control/reset", [&s](const auto&, auto& res) {
        std::lock_guard lock(s.mutex);
        s.reset();
        reply(res, 200, Json::object());
    });
    server.Post("/__control/fault", [&s](const auto& req, auto& res) { handleFault(s, req, res); });
    server.Delete("/__control/fault", [&s](const auto&, auto& res) {
        std::lock_guard lock(s.mutex);
        s.faults.clear();
        s.anyFaults = false;
        reply(res, 200, Json::object());
    });
    server.Get("/__control/log", [&s](const auto&, auto& res) {
        std::lock_guard lock(s.mutex);
        reply(res, 200, s.log);
    });
    server.Delete("/__control/log", [&s](const auto&, auto& res) {
        std::lock_guard lock(s.mutex);
        s.log = Json::array();
        reply(res, 200, Json::object());
    });
    server.Post("/__control/seed", [&s](const auto& req, auto& res) { handleSeed(s, req, res); });
    server.Get("/__control/rows", [&s](const auto& req, auto& res) { handleRows(s, req, res); });
    server.Get("/__control/mail", [&s](const auto& req, auto& res) { handleMail(s, req, res); });
    server.Post("/__control/auth-user", [&s](const auto& req, auto& res) { handleAuthUser(s, req, res); });
    // Only "email" is checked; the whole body is kept as the identity, including any other fields.
    server.Post("/__control/oauth-identity", [&s](const auto& req, auto& res) {
        auto body = parseBody(req);
        if (!body || !body->is_object() || !body->value("email", Json()).is_string())
            return reply(res, 400, Json{{"error", "email required"}});
        std::lock_guard lock(s.mutex);
        s.oauthIdentity = *body;
        reply(res, 200, Json::object());
    });
    server.Post("/__control/clock", [&s](const auto& req, auto& res) {
        // advance_seconds is added to clockOffset and defaults to 0, so an empty object only reads
        // the time. Spent successors are then cleared and every waiter on successorsChanged is
        // woken, so each one checks again against the moved clock.
        auto body = parseBody(req);
        std::lock_guard lock(s.mutex);
        if (!body || !body->is_object()) return reply(res, 400, Json{{"error", "object expected"}});
        s.clockOffset += body->value("advance_seconds", 0LL);
        s.clearSpentSuccessors();
        s.successorsChanged.notify_all();
        reply(res, 200, Json{{"now", s.now()}});
    });
}

} // namespace tarrow::standin
