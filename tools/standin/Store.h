#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace tarrow::standin {

using Json = nlohmann::ordered_json;

struct AuthAccount
{
    std::string id;
    std::string email;
    std::string passwordHash; // empty: no password sign-in
    std::optional<std::string> confirmedAt;
    Json userMetadata = Json::object();
    std::string provider = "email";
    std::string createdAt;
};

// A table's row as kept, with the store's own id for writing it back.
struct StoredRow
{
    long long rid = 0;
    Json doc;
};

struct StoreError : std::runtime_error
{
    explicit StoreError(const std::string& message, int code = 0) : std::runtime_error(message), code(code) {}
    int code; // SQLite's result code, 0 when the failure was not SQLite's
};

// Everything the stand-in is given that a user would miss: accounts, sign-in sessions with their
// tokens, and every table's rows (as JSON documents). SQLite, in memory or in one file that several
// processes may share: nothing is cached here, each call reads what is stored. Callers serialise
// their calls (the stand-in's mutex). Failures throw StoreError.
class Store
{
public:
    static constexpr int schemaVersion = 1;

    enum class Opened { memory, fresh, existing, newer, replacedCorrupt };
    struct OpenResult
    {
        Opened how = Opened::memory;
        std::string detail; // newer: the file; replacedCorrupt: where the old file now is
    };

    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens the file (empty path: memory); seed fills a new store, inside the transaction that
    // creates it. A file of a newer schema is left untouched and the store runs in memory; a file
    // that cannot be read is moved aside and a new one made.
    OpenResult open(const std::string& path, const std::function<void()>& seed);

    // One write transaction (BEGIN IMMEDIATE: other processes wait, nothing is lost between a read
    // and its write). Inside another it only joins it. Rolled back unless committed.
    class Transaction
    {
    public:
        explicit Transaction(Store& store);
        ~Transaction();
        void commit();

    private:
        Store& m_store;
        bool m_owner = false;
        bool m_done = false;
    };

    std::vector<StoredRow> rows(const std::string& table);
    Json rowDocs(const std::string& table);
    // Each row's JSON text as stored, in write order: read quickly, parsed by the caller.
    std::vector<std::string> rowTexts(const std::string& table);
    std::optional<StoredRow> rowByKey(const std::string& table, const std::string& key);
    long long insertRow(const std::string& table, const std::string& key, const Json& doc); // its rid
    void updateRow(long long rid, const std::string& key, const Json& doc);
    void deleteRow(long long rid);
    void clearRows(const std::string& table);
    // Drops the oldest rows past the newest `keep`.
    void trimRows(const std::string& table, int keep);
    void clearAll();

    std::optional<AuthAccount> account(const std::string& id);
    std::optional<AuthAccount> accountByEmail(const std::string& email);
    void saveAccount(const AuthAccount& account); // inserted or replaced, by id
    void removeAccount(const std::string& id);

    struct AccessGrant
    {
        std::string userId, sessionId;
        long long expiresAt = 0;
    };
    struct RefreshGrant
    {
        std::string userId, sessionId;
        std::optional<long long> revokedAt;
        bool sessionEnded = false;
    };
    void addSession(const std::string& sessionId, const std::string& userId);
    // Access tokens are kept as their hash only: a token is looked up, never shown again.
    void addAccessToken(const std::string& token, const std::string& sessionId, const std::string& userId,
                        long long expiresAt);
    std::optional<AccessGrant> accessGrant(const std::string& token); // live sessions only
    void pruneAccessTokens(long long expiredBefore);
    void addRefreshToken(const std::string& token, const std::string& sessionId, const std::string& userId);
    std::optional<RefreshGrant> refreshGrant(const std::string& token);
    std::optional<std::string> currentRefreshToken(const std::string& sessionId);
    void revokeRefreshToken(const std::string& token, long long at);
    // scope: "global" every session of the user, "others" all but sessionId, else sessionId alone.
    void endSessions(const std::string& userId, const std::string& sessionId, const std::string& scope);

private:
    void exec(const char* sql);
    int userVersion();
    void openFile(const std::string& path);
    bool readable();
    void createSchema(const std::function<void()>& seed);
    void close();

    sqlite3* m_db = nullptr;
};

} // namespace tarrow::standin
