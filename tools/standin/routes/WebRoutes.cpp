// The product web API (/api/v1) and the language-model middleware (/llm).
#include "PostgrestQuery.h"
#include "Standin.h"
#include "TranscriptText.h"

#include <httplib.h>

#include <sstream>

namespace tarrow::standin {

namespace {
std::optional<Caller> bearerUser(Standin& s, const httplib::Request& req)
{
    Refusal refusal;
    auto caller = s.resolve(req, &refusal);
    if (!caller || !caller->authenticated) return std::nullopt;
    return caller;
}

// Whitespace collapsed, first letter upper-case, a closing full stop.
std::string tidy(const std::string& text)
{
    std::istringstream in(text);
    std::string word, out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    if (out.empty()) return out;
    out[0] = char(std::toupper(static_cast<unsigned char>(out[0])));
    const char last = out.back();
    if (last != '.' && last != '!' && last != '?') out += '.';
    return out;
}

void handleSignup(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    auto body = parseBody(req);
    static const char* fields[] = {"user_id",   "email",         "first_name",
                                   "last_name", "referrer_code", "signup_platform"};
    for (const char* f : fields)
        if (!body || !body->contains(f) || !(*body)[f].is_string())
            return reply(res, 400, Json{{"error", "Missing required fields"}});
    // Unauthenticated: the row is made only for an auth user with exactly this id and address.
    auto account = s.accountById((*body)["user_id"].get<std::string>());
    if (!account || lower(account->email) != lower((*body)["email"].get<std::string>()))
        return reply(res, 400, Json{{"error", "Unknown user"}});
    const Json users = s.rows("users");
    for (const auto& u : users)
        if (sameKey(u["id"], Json(account->id), true))
            return reply(
                res, 409,
                Json{{"error", "duplicate key value violates unique constraint \"users_pkey\" (23505)"}});
    Json row = Json::object();
    for (const auto& c : s.schema["users"]["columns"])
        row[c.get<std::string>()] = nullptr;
    row["id"] = account->id;
    row["email"] = (*body)["email"];
    row["first_name"] = (*body)["first_name"];
    row["last_name"] = (*body)["last_name"];
    row["words_spoken"] = 0;
    row["words_per_minute"] = 0;
    row["total_speaking_time_seconds"] = 0;
    row["total_speaking_sessions"] = 0;
    row["is_affiliate"] = false;
    row["referral_code"] = "REF" + s.randomToken(6);
    row["created_at"] = s.isoNow();
    for (const auto& u : users)
        if (!(*body)["referrer_code"].get<std::string>().empty() &&
            u["referral_code"] == (*body)["referrer_code"])
            row["referrer_id"] = u["id"];
    s.insertRow("users", row);
    reply(res, 200, Json{{"message", "User registered successfully"}});
}

void handleInvite(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    if (!bearerUser(s, req)) return reply(res, 401, Json{{"error", "Unauthorized"}});
    auto body = parseBody(req);
    const std::string email = body && body->is_object() && body->value("email", Json()).is_string()
                                  ? (*body)["email"].get<std::string>()
                                  : "";
    if (!plausibleEmail(email)) return reply(res, 400, Json{{"error", "Invalid email address"}});
    // Nothing was sent, so nothing may say it was.
    if (s.offline)
        return reply(
            res, 503,
            Json{{"error", "Invitations need the hosted service: Tarrow is running offline and sends no "
                           "e-mail. Share your referral link instead."}});
    if (const std::string refusal = s.mailRefusal(email); !refusal.empty())
        return reply(res, 429, Json{{"error", refusal}});
    s.sendMail(email, "invite");
    reply(res, 200, Json{{"message", "Invitation sent to " + email}});
}

void handleLlm(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    {
        // Only the bearer needs the state; the styling is done without the lock.
        std::lock_guard lock(s.mutex);
        if (!bearerUser(s, req)) return reply(res, 401, Json{{"error", "Unauthorized"}});
    }
    auto body = parseBody(req);
    if (!body || !body->is_object() || !body->value("transcript", Json()).is_string())
        return reply(res, 400, Json{{"error", "Missing transcript"}});
    // The application puts the user's vocabulary in front of the transcript as a hint
    // ("<glossary>[term, term, ...]</glossary>"): the terms the transcript has are written as the
    // user spelled them; the hint itself is never written back.
    std::string transcript = (*body)["transcript"].get<std::string>();
    const std::string glossaryEnd = "</glossary>";
    std::vector<std::string> terms;
    if (transcript.rfind("<glossary>", 0) == 0) {
        const auto end = transcript.find(glossaryEnd);
        if (end != std::string::npos) {
            std::string list = transcript.substr(10, end - 10);
            if (!list.empty() && list.front() == '[') list.erase(0, 1);
            if (!list.empty() && list.back() == ']') list.pop_back();
            for (std::size_t at = 0; at <= list.size();) {
                const std::size_t comma = std::min(list.find(',', at), list.size());
                std::string term = list.substr(at, comma - at);
                term.erase(0, std::min(term.find_first_not_of(' '), term.size()));
                term.erase(term.find_last_not_of(' ') + 1);
                if (!term.empty()) terms.push_back(std::move(term));
                at = comma + 1;
            }
            transcript.erase(0, end + glossaryEnd.size());
        }
    }
    const std::string text = tidy(withTerms(transcript, terms));
    const std::string kind = req.matches[1];
    // No language model runs here: the assistant is refused for good (501: not served at all, so
    // not worth a retry), with the reason the user is shown. Tests' stand-in echoes the command.
    if (kind == "autopilot" && s.offline)
        return reply(
            res, 501,
            Json{{"error", "Tarrow Assistant needs the hosted service: there is no language model on "
                           "this computer. Dictate without \"Hey Tarrow\" to type what you say."}});
    std::string result = text;
    if (kind == "email")
        result = "Hi,\n\n" + text + "\n\nBest regards";
    else if (kind == "autopilot")
        result = "[autopilot] " + text;
    reply(res, 200, Json{{"result", result}});
}

// The site page browser sign-ins return to: hands code and state (and the referral code a test
// set on the OAuth identity as "ref") to the application through its own scheme.
void handleSuccessOpenApp(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    std::string target = "tarrow://login-callback?code=" + percentEncode(req.get_param_value("code")) +
                         "&state=" + percentEncode(req.get_param_value("state"));
    if (s.oauthIdentity.is_object() && s.oauthIdentity.value("ref", Json()).is_string())
        target += "&ref=" + percentEncode(s.oauthIdentity["ref"].get<std::string>());
    res.status = 302;
    res.set_header("Location", target);
}
} // namespace

void addWebRoutes(httplib::Server& server, Standin& s)
{
    s.route(server, "GET", "/success-open-app",
            [&s](const auto& req, auto& res) { handleSuccessOpenApp(s, req, res); });
    s.route(server, "POST", "/api/v1/auth/signup",
            [&s](const auto& req, auto& res) { handleSignup(s, req, res); });
    s.route(server, "POST", "/api/v1/referrals/send-email-invite",
            [&s](const auto& req, auto& res) { handleInvite(s, req, res); });
    s.route(server, "POST", R"(/llm/(autopilot|email|normal))",
            [&s](const auto& req, auto& res) { handleLlm(s, req, res); });
    // The same styler behind the product web API (the "new-backend" flag's route).
    s.route(server, "POST", R"(/api/v1/llm/(email|normal))",
            [&s](const auto& req, auto& res) { handleLlm(s, req, res); });
}

} // namespace tarrow::standin
