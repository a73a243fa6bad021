// Accounts, sign-in sessions and their tokens, kept in the store so that a restarted stand-in
// (or a second one on the same file) knows them.
#include "PasswordHash.h"
#include "Standin.h"

#include <httplib.h>

#include <QByteArray>

#include <algorithm>

namespace tarrow::standin {

namespace {
// Lifetime of an access token in seconds. It feeds both the exp claim and expires_in.
constexpr long long kAccessLifetime = 3600;

// Unpadded base64url, used for the header and claims segments of an access token.
std::string textBase64Url(const std::string& text)
{
    return QByteArray::fromStdString(text)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}
} // namespace

// Ids are lowercased before lookup, matching createAccount, which stores ids lowercased.
std::optional<AuthAccount> Standin::accountById(const std::string& id)
{
    return store.account(lower(id));
}

std::optional<AuthAccount> Standin::accountByEmail(const std::string& email)
{
    return store.accountByEmail(email);
}

// An empty id gets a fresh UUID, and a given one is lowercased. An empty password stores an empty
// hash, which passwordMatches never accepts. Non-object metadata becomes an empty object. The
// account is saved before it is returned.
AuthAccount Standin::createAccount(const std::string& email, const std::string& password, bool confirmed,
                                   const Json& metadata, const std::string& provider, const std::string& id)
{
    AuthAccount a;
    a.id = id.empty() ? newUuid() : lower(id);
    a.email = email;
    setPassword(a, password);
    if (confirmed) a.confirmedAt = isoNow();
    a.userMetadata = metadata.is_object() ? metadata : Json::object();
    a.provider = provider;
    a.createdAt = isoNow();
    store.saveAccount(a);
    return a;
}

void Standin::setPassword(AuthAccount& account, const std::string& password)
{
    account.passwordHash = hashPassword(password);
}

std::string Standin::hashPassword(const std::string& password) const
{
    return password.empty() ? std::string() : PasswordHash::make(password, m_hashCost);
}

// Even when there is no account or no hash, one hash check still runs, against a dummy hash. That
// hash is built once from a random token, and call_once guards it across threads. Its result is
// thrown away and false is returned, so an unknown account costs about as much time as a wrong
// password.
bool Standin::passwordMatches(const AuthAccount* account, const std::string& password)
{
    if (account && !account->passwordHash.empty())
        return PasswordHash::matches(password, account->passwordHash);
    std::call_once(m_dummyHashMade,
                   [this] { m_dummyHash = PasswordHash::make(randomToken(16), m_hashCost); });
    PasswordHash::matches(password, m_dummyHash);
    return false;
}

// updated_at is the time of this call, not a stored value, and providers always lists just the one
// provider.
Json Standin::userJson(const AuthAccount& a) const
{
    return Json{{"id", a.id},
                {"aud", "authenticated"},
                {"role", "authenticated"},
                {"email", a.email},
                {"email_confirmed_at", a.confirmedAt ? Json(*a.confirmedAt) : Json()},
                {"phone", ""},
                {"app_metadata", {{"provider", a.provider}, {"providers", {a.provider}}}},
                {"user_metadata", a.userMetadata},
                {"created_at", a.createdAt},
                {"updated_at", isoNow()}};
}

// The token has JWT-shaped header and claims, but its third part is a random token, not a
// signature. It is accepted only because the store records it, and resolve looks it up there. With
// now at 1000, exp is 4600.
Json Standin::issueTokens(const AuthAccount& account, const std::string& sessionId,
                          const std::string& refresh)
{
    const long long expiresAt = now() + kAccessLifetime;
    const Json header{{"alg", "HS256"}, {"typ", "JWT"}};
    const Json claims{
        {"sub", account.id}, {"role", "authenticated"}, {"session_id", sessionId}, {"exp", expiresAt}};
    const std::string access =
        textBase64Url(header.dump()) + "." + textBase64Url(claims.dump()) + "." + randomToken(32);
    // Tokens expired a day ago are of no use to anybody: the table does not grow with every refresh.
    store.pruneAccessTokens(now() - 86400);
    store.addAccessToken(access, sessionId, account.id, expiresAt);
    return Json{{"access_token", access},  {"token_type", "bearer"},   {"expires_in", kAccessLifetime},
                {"expires_at", expiresAt}, {"refresh_token", refresh}, {"user", userJson(account)}};
}

// The session, its first refresh token and its access token are all written inside one store
// transaction. That transaction is committed only after issueTokens returns.
Json Standin::issueSession(const AuthAccount& account)
{
    Store::Transaction tx(store);
    const std::string sessionId = newUuid();
    store.addSession(sessionId, account.id);
    const std::string refresh = randomToken(16);
    store.addRefreshToken(refresh, sessionId, account.id);
    Json session = issueTokens(account, sessionId, refresh);
    tx.commit();
    return session;
}

// Drops the successor links of refresh tokens revoked more than refreshReuseSeconds ago. That
// closes their retry window.
void Standin::clearSpentSuccessors()
{
    store.clearSuccessors(now() - refreshReuseSeconds);
}

// Returns the seconds until the next sweep is due, or nothing when there is no pending successor.
// With the earliest revoke at 100, a window of 10 and now 105, due is 100 + 10 + 1 − 105 = 6. A
// failed flush caps due at 2.
std::optional<long long> Standin::sweepSuccessors()
{
    clearSpentSuccessors();
    std::optional<long long> due;
    // Cleared once more than refreshReuseSeconds have passed in whole seconds.
    if (const auto spent = store.earliestSuccessor()) due = *spent + refreshReuseSeconds + 1 - now();
    // A log another process kept from being emptied is tried again shortly.
    constexpr long long retry = 2;
    if (!store.flushClearedSuccessors()) due = std::min(due.value_or(retry), retry);
    return due;
}

// Old successor links are cleared first, so the window test below sees only live ones. An unknown
// token, or one whose session has ended, fails with refresh_token_not_found.
std::optional<Json> Standin::rotateRefreshToken(const std::string& token, std::string& errorCode)
{
    Store::Transaction tx(store);
    clearSpentSuccessors();
    const auto grant = store.refreshGrant(token);
    if (!grant || grant->sessionEnded) {
        errorCode = "refresh_token_not_found";
        return std::nullopt;
    }
    const auto account = accountById(grant->userId);
    if (grant->revokedAt) {
        // Within the window, a retried refresh gets the session's current refresh token back with
        // a new access token, and no further rotation happens. If the window has passed, or there
        // is no successor or account, the request is handled as reuse.
        if (now() - *grant->revokedAt <= refreshReuseSeconds) {
            // A retry after a lost reply: the session's current refresh token, a new access token.
            const auto current = store.successorOf(token);
            if (current && account) {
                Json session = issueTokens(*account, grant->sessionId, *current);
                tx.commit();
                return session;
            }
        }
        // Reuse of a spent token: the whole session is treated as stolen and ended.
        errorCode = "refresh_token_already_used";
        store.endSessions(grant->userId, grant->sessionId, "local");
        tx.commit();
        return std::nullopt;
    }
    // Fails without a commit. Nothing has been written yet in this case.
    if (!account) {
        errorCode = "user_not_found";
        return std::nullopt;
    }
    const std::string next = randomToken(16);
    // The revoke records both the time and the successor, which is what a retry within the window
    // looks up. Waiters on successorsChanged are woken because a new successor entry exists.
    store.revokeRefreshToken(token, now(), next);
    successorsChanged.notify_all();
    store.addRefreshToken(next, grant->sessionId, account->id);
    Json session = issueTokens(*account, grant->sessionId, next);
    tx.commit();
    return session;
}

void Standin::endSessions(const std::string& userId, const std::string& sessionId, const std::string& scope)
{
    store.endSessions(userId, sessionId, scope);
}

// When refusal is null, the reason goes to a local that is discarded. The "Bearer " prefix is
// matched case-sensitively. The anon key yields an unauthenticated Caller. A token whose account
// no longer exists is "Invalid JWT". Expiry is inclusive: exp 4600 at now 4600 is refused.
std::optional<Caller> Standin::resolve(const httplib::Request& req, Refusal* refusal)
{
    Refusal ignored;
    Refusal& r = refusal ? *refusal : ignored;
    const std::string auth = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (auth.rfind(prefix, 0) != 0) {
        r = {401, "bad_jwt", "Missing authorization"};
        return std::nullopt;
    }
    const std::string token = auth.substr(prefix.size());
    if (token == anonKey()) return Caller{};
    const auto grant = store.accessGrant(token);
    if (!grant || !accountById(grant->userId)) {
        r = {401, "PGRST301", "Invalid JWT"};
        return std::nullopt;
    }
    if (grant->expiresAt <= now()) {
        r = {401, "PGRST301", "JWT expired"};
        return std::nullopt;
    }
    return Caller{true, grant->userId, grant->sessionId};
}

} // namespace tarrow::standin
