#pragma once

#include "FairMutex.h"
#include "ReplyBudget.h"
#include "SignInLimits.h"
#include "Store.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace tarrow::standin {

// Who a request speaks for, from its "apikey" and bearer.
struct Caller
{
    bool authenticated = false; // a signed-in user's valid access token
    std::string userId;         // lower-case
    std::string sessionId;
};

// Why a bearer was refused: the status and the PostgREST-style code and message to answer with.
struct Refusal
{
    int status = 401;
    std::string code, message;
};

struct MailItem
{
    std::string email, kind, token, tokenHash, redirectTo;
    long long sentAt = 0;
    bool used = false;
    int wrongTries = 0;
};

struct Fault
{
    std::string method; // empty: any
    std::string path;   // exact, or a prefix ending in '*'
    int status = 0;     // 0: pass through after the delay
    Json body;
    int delayMs = 0;
    bool malformed = false;
    bool drop = false;
    int remaining = -1; // -1: until cleared
};

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// The whole state of the stand-in, guarded by one mutex. Handlers lock it for their work; faults
// and delays run outside it. Accounts, sessions and table rows live in the store (a file with
// --data, else memory); mail, codes, faults and the log only in memory.
class Standin
{
public:
    // dataFile empty: everything in memory, from the fixtures.
    Standin(std::string fixturesDir, std::string anonKey, const std::string& dataFile = {});

    // Fair: a request that takes it once is not kept waiting by others taking it again and again.
    FairMutex mutex;
    std::atomic<bool> stopping{false};
    // Off in the application's own stand-in: nobody can read the log there.
    bool keepLog = true;
    // The real auth service's limits: no OAuth providers, one live one-time code per address that
    // dies after a few wrong tries, codes sent at a limited rate.
    bool authLimits = false;
    // The application's own backend: no mail can reach anyone and no language model runs here.
    // Sign-ups are confirmed at once (as the hosted auth service's auto-confirm setting does), and
    // what would wait for a mail or need the assistant is refused with a reason a user can read.
    bool offline = false;

    // --- state (hold mutex) ---
    Json schema = Json::object();
    Store store;
    Store::OpenResult opened; // how the store was found at start
    Json ssoConnections = Json::array();
    Json bugReports = Json::array();
    std::vector<MailItem> mail;
    Json oauthIdentity;
    Json pkceCodes = Json::object(); // code -> {challenge, user_id, expires_at}
    Json log = Json::array();
    std::vector<Fault> faults;
    std::atomic<bool> anyFaults{false}; // !faults.empty(), read without the mutex
    long long clockOffset = 0;
    SignInLimits signInLimits;                 // with authLimits
    ReplyBudget replyBudget{32 * 1024 * 1024}; // its own lock: taken without mutex

    // Back to the fixtures; stored: the store too (accounts, sessions, rows).
    void reset(bool stored = true);
    long long now() const; // seconds since 1970, moved by clockOffset
    std::string isoNow() const;
    const std::string& anonKey() const { return m_anonKey; }

    std::optional<AuthAccount> accountById(const std::string& id);
    std::optional<AuthAccount> accountByEmail(const std::string& email);
    // Stored at once; id empty: a new one.
    AuthAccount createAccount(const std::string& email, const std::string& password, bool confirmed,
                              const Json& metadata, const std::string& provider = "email",
                              const std::string& id = {});
    void saveAccount(const AuthAccount& account) { store.saveAccount(account); }
    // Only a salted hash of the password is kept; empty: no password sign-in.
    void setPassword(AuthAccount& account, const std::string& password);
    // Takes no lock: hash a password before taking the mutex. Empty for an empty password.
    std::string hashPassword(const std::string& password) const;
    // Takes no lock and may be called without the mutex (it takes as long as a hash). Without an
    // account or a password of its own, the same work is spent on a dummy hash and false returned:
    // how long a refusal takes tells nobody whether an address has an account.
    bool passwordMatches(const AuthAccount* account, const std::string& password);
    Json userJson(const AuthAccount& account) const;

    // A table's rows in the order they were written; the key a row is found by (its primary key).
    Json rows(const std::string& table) { return store.rowDocs(table); }
    std::string rowKey(const std::string& table, const Json& row) const;
    long long insertRow(const std::string& table, const Json& row)
    {
        return store.insertRow(table, rowKey(table, row), row);
    }

    // Issues a new session (access + refresh token) and returns the token reply.
    Json issueSession(const AuthAccount& account);
    // Trades a refresh token; nullopt + errorCode when it is unknown or was already used. A token
    // spent less than refreshReuseSeconds ago (a client retrying after a lost reply) gets the
    // session's current one again; a later reuse ends the session.
    std::optional<Json> rotateRefreshToken(const std::string& token, std::string& errorCode);
    static constexpr long long refreshReuseSeconds = 10;
    // Forgets the successors whose retry window has passed (at start, on every rotation, when the
    // clock is moved, and by the program's sweep when the oldest one's window has passed).
    void clearSpentSuccessors();
    // The sweep's round: forgets what is due and says in how many seconds the next successor is
    // (nullopt: none is kept; the sweep waits for successorsChanged).
    std::optional<long long> sweepSuccessors();
    // Signalled (with mutex held) when a successor is kept or the clock is moved.
    std::condition_variable_any successorsChanged;
    void endSessions(const std::string& userId, const std::string& sessionId, const std::string& scope);

    // Resolves the bearer: nullopt with a status when it is neither the anon key nor a live token.
    std::optional<Caller> resolve(const httplib::Request& req, Refusal* refusal = nullptr);
    bool apiKeyValid(const httplib::Request& req) const;

    // The uuid-typed columns of a table (its schema's "uuid_columns"); every other column is text
    // or another type, compared exactly.
    std::set<std::string> uuidColumns(const std::string& table) const;
    // Stores uuid values as Postgres does (lower case); false with the bad value when a uuid
    // column gets something that is no uuid.
    bool normaliseUuids(const std::string& table, Json& row, std::string& bad) const;

    MailItem& sendMail(const std::string& email, const std::string& kind, const std::string& redirectTo = {});
    // With authLimits: why a mail to this address may not go out now ("" when it may).
    std::string mailRefusal(const std::string& email);
    static constexpr long long mailIntervalSeconds = 60;
    static constexpr int mailsPerHour = 30;
    static constexpr int codeTries = 5;

    // Registers a logged route; the log entry is complete before the reply is written. A body that
    // refusedUnread says the handler refuses without reading is not parsed.
    void route(httplib::Server& server, const std::string& method, const std::string& pattern,
               Handler handler, std::function<bool(const httplib::Request&)> refusedUnread = {});
    // The pre-routing fault step; true when the fault answered the request itself.
    bool applyFault(const httplib::Request& req, httplib::Response& res);

    std::string newUuid();
    std::string randomToken(int bytes);

private:
    Json loadFixture(const std::string& name) const;
    void seedFixtures();
    void replaceSetAsideUsers();
    // A new access token for a session of the account, answered with its (stored) refresh token.
    Json issueTokens(const AuthAccount& account, const std::string& sessionId, const std::string& refresh);
    // Whether a request's key and bearer are ones the routes serve (a bearer needs the lock).
    bool knownCaller(const httplib::Request& req);
    void logEntry(const httplib::Request& req, int status, bool fault);

    std::string m_fixturesDir;
    std::string m_anonKey;
    unsigned long m_hashCost = 0;
    std::once_flag m_dummyHashMade;
    std::string m_dummyHash; // a hash of nobody's password, at the store's cost
};

// How deep a received value may nest, how many members an object and how many items an array may
// have; anything deeper, wider or longer is refused while it is read. (The longest arrays the
// application sends are a user's dictionary terms.)
constexpr int kMaxNesting = 128;
constexpr std::size_t kMaxMembers = 1000;
constexpr std::size_t kMaxItems = 10000;
// JSON text (or MessagePack) within kMaxNesting, kMaxMembers and kMaxItems, read in time linear in its size;
// discarded when malformed, deeper or wider. Takes no lock.
Json parseBounded(const std::string& bytes, bool msgpack = false);
// Text that is valid UTF-8.
bool validUtf8(const std::string& text);

// The answer to a request whose handler failed: a store that cannot write says so (as the hosted
// services say a server-side failure), anything else is an internal error.
void replyFailure(const httplib::Request& req, httplib::Response& res, std::exception_ptr failure);

// Small helpers shared by the route groups.
void reply(httplib::Response& res, int status, const Json& body);
// The request's JSON body (an empty body is {}); nullopt when malformed. A route's body is parsed
// before its handler runs, outside any lock, and handed out here once.
std::optional<Json> parseBody(const httplib::Request& req);
// The URL's own query items (never form fields of a body).
std::multimap<std::string, std::string> urlQuery(const httplib::Request& req);
// RFC 3986 unreserved characters kept, everything else %XX.
std::string percentEncode(const std::string& text);
std::string lower(std::string text);
std::string sha256Base64Url(const std::string& text);
bool plausibleEmail(const std::string& email);

void addAuthRoutes(httplib::Server& server, Standin& standin);
void addRestRoutes(httplib::Server& server, Standin& standin);
void addRpcRoutes(httplib::Server& server, Standin& standin);
void addFunctionRoutes(httplib::Server& server, Standin& standin);
void addWebRoutes(httplib::Server& server, Standin& standin);
void addControlRoutes(httplib::Server& server, Standin& standin);

} // namespace tarrow::standin
