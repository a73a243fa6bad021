// /auth/v1: password, one-time codes, sign-up, PKCE, refresh rotation, user, logout, recovery.
#include "Standin.h"

#include <httplib.h>

namespace tarrow::standin {

namespace {
void authError(httplib::Response& res, int status, const std::string& code, const std::string& message)
{
    reply(res, status, Json{{"code", status}, {"error_code", code}, {"msg", message}});
}

void grantError(httplib::Response& res, const std::string& code, const std::string& description)
{
    reply(res, 400,
          Json{{"error", "invalid_grant"}, {"error_description", description}, {"error_code", code}});
}

std::string str(const Json& body, const char* key)
{
    return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
}

// Offline no mail can confirm an address: what waits for one is refused, with what to do instead.
void mailRefusedOffline(httplib::Response& res)
{
    authError(res, 422, "email_provider_disabled",
              "Tarrow is running offline and sends no e-mail: codes, sign-in links and password resets need "
              "the hosted service. Log in with your password, or create a new account.");
}

// Offline an address is taken as it is: an account an earlier version left unconfirmed (its mail
// never went anywhere) is confirmed by its right password. Elsewhere it waits for its mail.
bool confirmedForSignIn(Standin& s, AuthAccount& account)
{
    if (account.confirmedAt) return true;
    if (!s.offline) return false;
    account.confirmedAt = s.isoNow();
    s.saveAccount(account);
    return true;
}

// A password sign-in. The hash (a tenth of a second or more) is checked outside the lock, where it
// holds up no other request; an unknown address spends the same work on a dummy hash.
void handlePasswordGrant(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::string account, password;
    std::optional<AuthAccount> a;
    // Every client of the application's own backend is this computer (127.0.0.1): one bucket for
    // them all would let wrong passwords for one account lock out every other. Offline the limit
    // is per account only.
    const std::string client = s.offline ? std::string() : req.remote_addr;
    {
        std::lock_guard lock(s.mutex);
        if (!s.apiKeyValid(req)) return authError(res, 401, "no_authorization", "Invalid API key");
        auto body = parseBody(req);
        if (!body || !body->is_object()) return authError(res, 400, "validation_failed", "Invalid body");
        // Sign-ins are limited per account and per client; the real service answers so. Each
        // attempt takes its share now and gets it back only when it signs in.
        account = lower(str(*body, "email"));
        password = str(*body, "password");
        if (s.authLimits) {
            if (!s.signInLimits.allows(account, client, s.now()))
                return authError(res, 429, "over_request_rate_limit", "Request rate limit reached");
            s.signInLimits.failed(account, client, s.now());
        }
        a = s.accountByEmail(str(*body, "email"));
    }
    bool matches = s.passwordMatches(a ? &*a : nullptr, password);
    std::lock_guard lock(s.mutex);
    if (matches) {
        // The account as it is now: a password changed meanwhile decides, not the old one.
        auto current = s.accountById(a->id);
        matches = current && current->passwordHash == a->passwordHash;
        a = std::move(current);
    }
    if (!matches) return grantError(res, "invalid_credentials", "Invalid login credentials");
    // A right password for an unconfirmed address still counts against the limits.
    if (!confirmedForSignIn(s, *a)) return grantError(res, "email_not_confirmed", "Email not confirmed");
    if (s.authLimits) s.signInLimits.refund(account, client, s.now());
    reply(res, 200, s.issueSession(*a));
}

void handleToken(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    const std::string grant = req.get_param_value("grant_type");
    if (grant == "password") return handlePasswordGrant(s, req, res);
    std::lock_guard lock(s.mutex);
    if (!s.apiKeyValid(req)) return authError(res, 401, "no_authorization", "Invalid API key");
    auto body = parseBody(req);
    if (!body || !body->is_object()) return authError(res, 400, "validation_failed", "Invalid body");
    if (grant == "refresh_token") {
        std::string code;
        auto session = s.rotateRefreshToken(str(*body, "refresh_token"), code);
        if (!session) return grantError(res, code, "Invalid Refresh Token");
        return reply(res, 200, *session);
    }
    if (grant == "pkce") {
        const std::string code = str(*body, "auth_code");
        if (code.empty() || !s.pkceCodes.contains(code) ||
            s.pkceCodes[code]["expires_at"].get<long long>() < s.now())
            return authError(res, 404, "flow_state_not_found",
                             "invalid flow state, no valid flow state found");
        const Json grantData = s.pkceCodes[code];
        s.pkceCodes.erase(code); // single use, also when the verifier is wrong
        if (sha256Base64Url(str(*body, "code_verifier")) != grantData["challenge"].get<std::string>())
            return authError(res, 400, "bad_code_verifier",
                             "code challenge does not match previously saved code verifier");
        auto a = s.accountById(grantData["user_id"].get<std::string>());
        if (!a) return authError(res, 404, "user_not_found", "User not found");
        return reply(res, 200, s.issueSession(*a));
    }
    authError(res, 400, "validation_failed", "Unsupported grant type");
}

// The body of a request that names an e-mail address; nullopt after writing the refusal.
std::optional<std::pair<Json, std::string>> emailRequest(Standin& s, const httplib::Request& req,
                                                         httplib::Response& res)
{
    if (!s.apiKeyValid(req)) return authError(res, 401, "no_authorization", "Invalid API key"), std::nullopt;
    auto body = parseBody(req);
    const std::string email = body && body->is_object() ? str(*body, "email") : "";
    if (!plausibleEmail(email))
        return authError(res, 400, "validation_failed", "Unable to validate email address"), std::nullopt;
    return std::make_pair(*body, email);
}

// A request that would send mail to the address it names; nullopt after writing the refusal: offline
// none is sent at all, elsewhere within the rate limits.
std::optional<std::pair<Json, std::string>> mailRequest(Standin& s, const httplib::Request& req,
                                                        httplib::Response& res)
{
    auto request = emailRequest(s, req, res);
    if (!request) return std::nullopt;
    if (s.offline) return mailRefusedOffline(res), std::nullopt;
    if (const std::string refusal = s.mailRefusal(request->second); !refusal.empty())
        return authError(res, 429, "over_email_send_rate_limit", refusal), std::nullopt;
    return request;
}

void handleOtp(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    auto request = mailRequest(s, req, res);
    if (!request) return;
    const auto& [body, email] = *request;
    if (!s.accountByEmail(email)) {
        if (!body.value("create_user", true))
            return authError(res, 422, "otp_disabled", "Signups not allowed for otp");
        s.createAccount(email, "", false, body.value("data", Json::object()));
    }
    s.sendMail(email, "magiclink");
    reply(res, 200, Json::object());
}

void handleVerify(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    if (!s.apiKeyValid(req)) return authError(res, 401, "no_authorization", "Invalid API key");
    auto body = parseBody(req);
    if (!body || !body->is_object()) return authError(res, 400, "validation_failed", "Invalid body");
    const std::string type = str(*body, "type");
    auto kindFits = [&](const std::string& kind) {
        if (type == "email" || type == "magiclink") return kind == "magiclink" || kind == "signup";
        return kind == type;
    };
    const std::string email = lower(str(*body, "email"));
    const std::string token = str(*body, "token");
    for (auto& m : s.mail) {
        const bool byHash = !str(*body, "token_hash").empty() && m.tokenHash == str(*body, "token_hash");
        const bool forAddress = !token.empty() && lower(m.email) == email;
        const bool byCode = forAddress && m.token == token;
        if (m.used || !kindFits(m.kind) || m.sentAt + 3600 < s.now()) continue;
        if (!byHash && !byCode) {
            // A wrong guess at an address's live code counts against it; a few and it is gone.
            if (s.authLimits && forAddress && ++m.wrongTries >= Standin::codeTries) m.used = true;
            continue;
        }
        m.used = true;
        auto a = s.accountByEmail(m.email);
        if (!a) break;
        if (!a->confirmedAt) a->confirmedAt = s.isoNow(), s.saveAccount(*a);
        return reply(res, 200, s.issueSession(*a));
    }
    authError(res, 403, "otp_expired", "Token has expired or is invalid");
}

// The confirmation link of a sign-up mail, opened in a browser: confirms the address and sends
// the browser on to redirect_to (or shows a short page).
void handleVerifyLink(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    const std::string hash = req.get_param_value("token");
    const std::string type = req.get_param_value("type");
    for (auto& m : s.mail) {
        if (m.used || hash.empty() || m.tokenHash != hash || m.kind != type || type != "signup" ||
            m.sentAt + 3600 < s.now())
            continue;
        m.used = true;
        auto a = s.accountByEmail(m.email);
        if (!a) break;
        if (!a->confirmedAt) a->confirmedAt = s.isoNow(), s.saveAccount(*a);
        const std::string redirect = req.get_param_value("redirect_to");
        if (!redirect.empty()) {
            res.status = 303;
            res.set_header("Location", redirect);
        } else {
            res.status = 200;
            res.set_content("<html><body>Email confirmed. You can log in now.</body></html>", "text/html");
        }
        return;
    }
    authError(res, 403, "otp_expired", "Token has expired or is invalid");
}

void handleSignup(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    // The password is hashed before the lock is taken: a tenth of a second or more, during which
    // every other request goes on.
    auto request = emailRequest(s, req, res);
    if (!request) return;
    const auto& [body, email] = *request;
    const std::string password = str(body, "password");
    if (password.size() < 6)
        return authError(res, 422, "weak_password", "Password should be at least 6 characters.");
    const std::string hash = s.hashPassword(password);
    std::lock_guard lock(s.mutex);
    auto existing = s.accountByEmail(email);
    if (existing && (existing->confirmedAt || !existing->passwordHash.empty()))
        return authError(res, 422, "user_already_exists", "User already registered");
    // Offline the account is confirmed at once and no mail goes out (so none is ever refused); it
    // still signs in only on the log-in page, so the answer is the user without a session.
    // Elsewhere the mail confirms it.
    if (const std::string refusal = s.mailRefusal(email); !refusal.empty())
        return authError(res, 429, "over_email_send_rate_limit", refusal);
    Store::Transaction tx(s.store);
    AuthAccount a =
        existing ? *existing : s.createAccount(email, "", false, body.value("data", Json::object()));
    a.passwordHash = hash;
    if (s.offline) a.confirmedAt = s.isoNow();
    s.saveAccount(a);
    tx.commit();
    if (!s.offline) s.sendMail(email, "signup", req.get_param_value("redirect_to"));
    reply(res, 200, s.userJson(a));
}

void handleRecover(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    auto request = mailRequest(s, req, res);
    if (!request) return;
    // Unknown addresses get the same answer, so the endpoint reveals no accounts.
    if (s.accountByEmail(request->second))
        s.sendMail(request->second, "recovery", req.get_param_value("redirect_to"));
    reply(res, 200, Json::object());
}

// The signed-in caller of a user-scoped auth route, or nullopt after writing a 401.
std::optional<Caller> signedIn(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    if (!s.apiKeyValid(req)) return authError(res, 401, "no_authorization", "Invalid API key"), std::nullopt;
    Refusal refusal;
    auto caller = s.resolve(req, &refusal);
    if (!caller || !caller->authenticated)
        return authError(res, 401, "bad_jwt", "invalid JWT: unable to parse or verify signature"),
               std::nullopt;
    return caller;
}

void handleUser(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::unique_lock lock(s.mutex);
    if (!signedIn(s, req, res)) return;
    std::optional<Json> body;
    std::string hash;
    if (req.method == "PUT") {
        body = parseBody(req);
        if (!body || !body->is_object()) return authError(res, 400, "validation_failed", "Invalid body");
        if (body->contains("password")) {
            const std::string password = str(*body, "password");
            if (password.size() < 6)
                return authError(res, 422, "weak_password", "Password should be at least 6 characters.");
            // Hashed without the lock; the caller is checked again after it.
            lock.unlock();
            hash = s.hashPassword(password);
            lock.lock();
        }
    }
    auto caller = signedIn(s, req, res);
    if (!caller) return;
    auto a = s.accountById(caller->userId);
    if (body) {
        if (!hash.empty()) a->passwordHash = hash;
        if (body->contains("data") && (*body)["data"].is_object()) a->userMetadata.update((*body)["data"]);
        s.saveAccount(*a);
    }
    reply(res, 200, s.userJson(*a));
}

void handleLogout(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    auto caller = signedIn(s, req, res);
    if (!caller) return;
    const std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "global";
    s.endSessions(caller->userId, caller->sessionId, scope);
    reply(res, 204, Json());
}

void handleAuthorize(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    const std::string provider = req.get_param_value("provider");
    const std::string redirect = req.get_param_value("redirect_to");
    const std::string challenge = req.get_param_value("code_challenge");
    // The application's own stand-in is a project without providers: nothing signs in unasked.
    if (s.authLimits || (provider != "google" && provider != "apple" && provider != "workos"))
        return authError(res, 400, "validation_failed", "Unsupported provider: Provider is not enabled");
    if (provider == "workos" && req.get_param_value("connection").empty())
        return authError(res, 400, "validation_failed", "A connection is required for single sign-on");
    if (lower(req.get_param_value("code_challenge_method")) != "s256" || challenge.size() != 43)
        return authError(res, 400, "validation_failed", "PKCE with code challenge method S256 is required");
    // The site's return page is served by this stand-in on loopback.
    const bool loopbackSite =
        redirect.rfind("http://127.0.0.1:", 0) == 0 || redirect.rfind("http://localhost:", 0) == 0;
    if (redirect.rfind("https://", 0) != 0 && redirect.rfind("tarrow://", 0) != 0 && !loopbackSite)
        return authError(res, 400, "validation_failed", "Invalid redirect URL");
    const std::string email = s.oauthIdentity.value("email", "oauth.user@example.com");
    auto a = s.accountByEmail(email);
    if (!a)
        a = s.createAccount(email, "", true, s.oauthIdentity.value("user_metadata", Json::object()),
                            provider);
    const std::string code = s.newUuid();
    s.pkceCodes[code] = Json{{"challenge", challenge}, {"user_id", a->id}, {"expires_at", s.now() + 300}};
    res.status = 302;
    res.set_header("Location",
                   redirect + (redirect.find('?') == std::string::npos ? "?" : "&") + "code=" + code);
}

void handleAdminDelete(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(s.mutex);
    if (!s.apiKeyValid(req)) return authError(res, 401, "no_authorization", "Invalid API key");
    Refusal refusal;
    auto caller = s.resolve(req, &refusal);
    const std::string id = lower(req.matches[1]);
    // No service key exists on the client side: only a user removing itself is allowed.
    if (!caller || !caller->authenticated || caller->userId != id)
        return authError(res, 403, "not_admin", "User not allowed");
    s.endSessions(id, caller->sessionId, "global");
    s.store.removeAccount(id);
    reply(res, 200, Json::object());
}
} // namespace

void addAuthRoutes(httplib::Server& server, Standin& s)
{
    s.route(server, "POST", "/auth/v1/token", [&s](const auto& req, auto& res) { handleToken(s, req, res); });
    s.route(server, "POST", "/auth/v1/otp", [&s](const auto& req, auto& res) { handleOtp(s, req, res); });
    s.route(server, "POST", "/auth/v1/verify",
            [&s](const auto& req, auto& res) { handleVerify(s, req, res); });
    s.route(server, "GET", "/auth/v1/verify",
            [&s](const auto& req, auto& res) { handleVerifyLink(s, req, res); });
    s.route(server, "POST", "/auth/v1/signup",
            [&s](const auto& req, auto& res) { handleSignup(s, req, res); });
    s.route(server, "POST", "/auth/v1/recover",
            [&s](const auto& req, auto& res) { handleRecover(s, req, res); });
    s.route(server, "GET", "/auth/v1/user", [&s](const auto& req, auto& res) { handleUser(s, req, res); });
    s.route(server, "PUT", "/auth/v1/user", [&s](const auto& req, auto& res) { handleUser(s, req, res); });
    s.route(server, "POST", "/auth/v1/logout",
            [&s](const auto& req, auto& res) { handleLogout(s, req, res); });
    s.route(server, "GET", "/auth/v1/authorize",
            [&s](const auto& req, auto& res) { handleAuthorize(s, req, res); });
    s.route(server, "DELETE", R"(/auth/v1/admin/users/([0-9A-Fa-f-]{36}))",
            [&s](const auto& req, auto& res) { handleAdminDelete(s, req, res); });
}

} // namespace tarrow::standin
