#include "Admission.h"

#include "Standin.h"

#include <algorithm>

namespace tarrow::standin {

namespace {
bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A user's access token as this stand-in issues them: three dot-separated base64url parts.
bool tokenShaped(const std::string& token)
{
    // The count check runs first, so an empty token fails before front() or back() is read;
    // "a.b.c" passes, while ".b.c" and "a.b." fail.
    return std::count(token.begin(), token.end(), '.') == 2 && token.front() != '.' && token.back() != '.' &&
           token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.") ==
               std::string::npos;
}

ConnectionGate::Admission refused(int status, std::string body)
{
    ConnectionGate::Admission a;
    a.status = status;
    a.body = std::move(body);
    return a;
}
} // namespace

ConnectionGate::Admit applicationAdmission(std::string anonKey, std::string speechKey)
{
    return [anonKey = std::move(anonKey), speechKey = std::move(speechKey)](const RequestHead& head) {
        const std::string& path = head.path;
        const std::string auth = head.field("authorization");
        // "Bearer " is seven characters; without that prefix the bearer stays empty, which
        // tokenShaped refuses because it holds no dots.
        const std::string bearer = startsWith(auth, "Bearer ") ? auth.substr(7) : std::string();
        const bool keyed = head.field("apikey") == anonKey;
        if (startsWith(path, "/auth/v1/")) {
            if (keyed) return ConnectionGate::Admission{};
            return refused(401, R"({"code":401,"error_code":"no_authorization","msg":"Invalid API key"})");
        }
        if (startsWith(path, "/rest/v1/")) {
            if (keyed) return ConnectionGate::Admission{};
            return refused(401,
                           R"({"code":"PGRST000","details":null,"hint":null,"message":"Invalid API key"})");
        }
        if (startsWith(path, "/functions/v1/")) {
            // Functions take either the anon key itself as the bearer or a user's token.
            if (bearer == anonKey || tokenShaped(bearer)) return ConnectionGate::Admission{};
            return refused(401, R"({"msg":"Invalid JWT"})");
        }
        if (path == "/environments/production/predict") {
            if (auth == "Api-Key " + speechKey) return ConnectionGate::Admission{};
            return refused(401, R"({"error":"Invalid API key"})");
        }
        // These two routes need no key or bearer at all, so only their body size is narrowed.
        if (path == "/api/v1/auth/signup" || path == "/success-open-app") {
            ConnectionGate::Admission small;
            small.maxBody = kSignupBodyBytes;
            return small;
        }
        if (startsWith(path, "/api/v1/") || startsWith(path, "/llm/")) {
            if (tokenShaped(bearer)) return ConnectionGate::Admission{};
            return refused(401, R"({"error":"Unauthorized"})");
        }
        // Any path not matched above is refused as unknown.
        return refused(404, R"({"error":"Not found"})");
    };
}

ConnectionGate::Admit lateRefusal(Standin& standin, std::string speechKey)
{
    return [&standin, byHeaders = applicationAdmission(standin.anonKey(), std::move(speechKey))](
               const RequestHead& head) {
        // Only the key's refusals: an unknown route is the routes' own business in the tests' mode.
        if (ConnectionGate::Admission a = byHeaders(head); a.status == 401) return a;
        const std::string auth = head.field("authorization");
        const bool rest = startsWith(head.path, "/rest/v1/");
        const bool user = head.path == "/auth/v1/user" || head.path == "/auth/v1/logout";
        // Other routes, requests without a bearer and the anon key as bearer are let through to
        // their handlers unchecked.
        if ((!rest && !user) || !startsWith(auth, "Bearer ") || auth == "Bearer " + standin.anonKey())
            return ConnectionGate::Admission{};
        // A request holding only the Authorization header lets resolve read the bearer just as a
        // route would.
        httplib::Request request;
        request.headers.emplace("Authorization", auth);
        Refusal refusal;
        {
            std::lock_guard lock(standin.mutex);
            if (standin.resolve(request, &refusal)) return ConnectionGate::Admission{};
        }
        // User routes answer in the auth error shape; table routes below pass on the status, code
        // and message that resolve filled in.
        if (user)
            return refused(401, Json{{"code", 401},
                                     {"error_code", "bad_jwt"},
                                     {"msg", "invalid JWT: unable to parse or verify signature"}}
                                    .dump());
        return refused(refusal.status, Json{{"code", refusal.code},
                                            {"details", nullptr},
                                            {"hint", nullptr},
                                            {"message", refusal.message}}
                                           .dump());
    };
}

} // namespace tarrow::standin
