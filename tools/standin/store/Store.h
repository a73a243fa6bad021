#pragma once

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace tarrow::standin {

// How long a statement waits for another connection (a quitting instance, a reader) to let go.
inline constexpr int kBusyTimeoutMs = 10000;

namespace storesql {
class Statement;
}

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
    // The file could not be written (a full disk, an I/O error, a file made read-only).
    bool cannotWrite() const;
};

// One open SQLite connection, closed exactly once. Move-only.
class SqliteConnection
{
public:
    SqliteConnection() = default;
    // Opens path (":memory:" for memory) or throws StoreError; a handle SQLite made for a failed
    // open is closed, not leaked.
    SqliteConnection(const std::string& path, int flags);
    ~SqliteConnection() { reset(); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    SqliteConnection(SqliteConnection&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}
    SqliteConnection& operator=(SqliteConnection&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_db = std::exchange(other.m_db, nullptr);
        }
        return *this;
    }
    sqlite3* get() const { return m_db; }
    explicit operator bool() const { return m_db != nullptr; }
    void reset();

private:
    sqlite3* m_db = nullptr;
};

// A table's row as stored, not yet parsed.
struct StoredText
{
    long long rid = 0;
    std::string text;
};

// A row that could not be read, moved out of its table into the store's set_aside_rows.
struct SetAsideRow
{
    std::string table;
    std::string key; // the row's key as stored (the JSON of its primary key), or an account's id
};

// Everything the stand-in is given that a user would miss: accounts, sign-in sessions with their
// tokens, and every table's rows (as JSON documents). SQLite, in memory or in one file that several
// processes may share: nothing is cached here, each call reads what is stored. Callers serialise
// their calls (the stand-in's mutex). Failures throw StoreError.
class Store
{
public:
    // 2: refresh tokens kept as hashes, rows that cannot be read set aside.
    static constexpr int schemaVersion = 2;

    enum class Opened { memory, fresh, existing, newer, replacedCorrupt, unusable };
    struct OpenResult
    {
        Opened how = Opened::memory;
        // newer, unusable: the file; replacedCorrupt: where the old file now is
        std::string detail;
        std::string reason; // unusable: why the file could not be used
        // Rows of a sound file whose JSON could not be read, set aside at this start.
        std::vector<SetAsideRow> setAside;
    };

    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens the file (empty path: memory); seed fills a new store, inside the transaction that
    // creates it. A file of a newer schema is left untouched and the store runs in memory; a file
    // that cannot be read is moved aside and a new one made; a file that cannot be opened or
    // written at all (a folder in its place, no rights) leaves the store in memory too. Rows whose
    // JSON is damaged are moved into set_aside_rows (kept, never deleted). A file of an older
    // schema is brought up to this one.
    OpenResult open(const std::string& path, const std::function<void()>& seed);
    // Checkpoints the write-ahead log into the main file and closes it: after a clean stop the
    // file alone holds everything. Nothing may use the store afterwards.
    void close();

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

    // The tables as they are when it is taken, read on a connection of its own while writers go on
    // (a read transaction of the write-ahead log): nothing written afterwards is seen. Its calls
    // need not be serialised with the store's. Move-only.
    class Snapshot
    {
    public:
        Snapshot(Snapshot&& other) noexcept = default;
        Snapshot& operator=(Snapshot&&) = delete;
        ~Snapshot();
        // The table's rows as stored, in write order, parsed by the caller.
        std::vector<StoredText> rowTexts(const std::string& table);

    private:
        friend class Store;
        Snapshot(Store& store, SqliteConnection connection);
        Store* m_store;
        SqliteConnection m_connection;
    };
    // nullopt in memory: no second connection sees that store, so its readers read under the lock
    // the callers serialise with.
    std::optional<Snapshot> snapshot();

    // Remembers which rows are written (inserted or updated) from now on, until it is destroyed
    // (which needs no serialising): a write that found its rows in an earlier snapshot reads again
    // those written since (rowsWrittenSince).
    class WriteMark
    {
    public:
        explicit WriteMark(Store& store);
        ~WriteMark();
        WriteMark(const WriteMark&) = delete;
        WriteMark& operator=(const WriteMark&) = delete;

    private:
        friend class Store;
        Store& m_store;
        long long m_write;
        long long m_dataVersion;
    };
    // The rows written since the mark, by rid, each once; nullopt when that cannot be told
    // (another process wrote the file meanwhile). Inside a Transaction it holds until its commit.
    std::optional<std::vector<long long>> rowsWrittenSince(const WriteMark& mark);

    std::vector<StoredRow> rows(const std::string& table);
    Json rowDocs(const std::string& table);
    // The table's rows as stored, in write order, parsed by the caller.
    std::vector<StoredText> rowTexts(const std::string& table);
    std::optional<StoredRow> rowByRid(const std::string& table, long long rid);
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
    // Refresh tokens are kept as their hash only. A spent token keeps its successor sealed with
    // itself (SuccessorSeal) for the retry window only: only a caller holding the spent token can
    // learn the successor again, and only until clearSuccessors drops it.
    void addSession(const std::string& sessionId, const std::string& userId);
    // Access tokens are kept as their hash only: a token is looked up, never shown again.
    void addAccessToken(const std::string& token, const std::string& sessionId, const std::string& userId,
                        long long expiresAt);
    std::optional<AccessGrant> accessGrant(const std::string& token); // live sessions only
    void pruneAccessTokens(long long expiredBefore);
    void addRefreshToken(const std::string& token, const std::string& sessionId, const std::string& userId);
    std::optional<RefreshGrant> refreshGrant(const std::string& token);
    // The live token that followed a spent one (along the chain of its successors); nullopt when
    // none can be found.
    std::optional<std::string> successorOf(const std::string& token);
    void revokeRefreshToken(const std::string& token, long long at, const std::string& successor);
    // Forgets the successors of tokens spent before then: the spent token alone no longer leads to
    // the session's live one. The spent hashes stay, so a later reuse is still seen. Once that is
    // committed the log is emptied (flushClearedSuccessors).
    void clearSuccessors(long long spentBefore);
    // When the oldest successor still kept was spent; nullopt when none is.
    std::optional<long long> earliestSuccessor();
    // After successors were cleared: checkpoints the write-ahead log into the file and truncates
    // it, so the log keeps no copy of them (secure_delete only overwrites the file's own pages).
    // False while that cannot be done yet: inside a transaction (its commit does it), or while
    // another process still reads from the log.
    bool flushClearedSuccessors();
    // scope: "global" every session of the user, "others" all but sessionId, else sessionId alone.
    void endSessions(const std::string& userId, const std::string& sessionId, const std::string& scope);

private:
    void exec(const char* sql);
    int userVersion();
    void openFile(const std::string& path);
    void openMemory(const std::function<void()>& seed);
    OpenResult openPath(const std::string& path, const std::function<void()>& seed);
    bool readable();
    void createSchema(const std::function<void()>& seed);
    void hashStoredRefreshTokens();
    std::vector<SetAsideRow> setAsideUnreadableRows();
    std::optional<Json> readDoc(const std::string& text);

    sqlite3* db() const { return m_connection.get(); }
    long long dataVersion();
    void rowWritten(long long rid);

    storesql::Statement& kept(std::unique_ptr<storesql::Statement>& slot, const char* sql);

    SqliteConnection m_connection;
    std::string m_path; // empty in memory
    long long m_rowWrites = 0;
    // Its own lock: a snapshot ends, and a mark goes, without the callers' one.
    std::mutex m_sideMutex;
    std::vector<SqliteConnection> m_idleReaders;
    bool m_closed = false;
    // (write, rid) of each row written while a mark is kept, from the oldest mark's on.
    std::deque<std::pair<long long, long long>> m_written;
    std::multiset<long long> m_marks;
    // The sweep's statements, prepared on first use and kept until close.
    std::unique_ptr<storesql::Statement> m_clearSuccessors, m_earliestSuccessor;
    bool m_logHoldsCleared = false; // successors were cleared since the log was last emptied
};

} // namespace tarrow::standin
