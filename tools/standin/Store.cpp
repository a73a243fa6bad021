/*
 * Keeps accounts, sessions, tokens and table rows in SQLite, either in memory or in one file that
 * several processes may open. open() turns a path into a working database: it makes the file
 * private, checks it reads back whole, steps aside for a newer schema, moves an unreadable file
 * away and starts a new one. It then creates the schema once, inside a transaction, together with
 * the caller's seed. The row calls below each run one statement against table_rows, where every
 * table's rows sit as JSON text under a table name and a key.
 */
#include "Store.h"
#include "StoreStatement.h"

#include <QDateTime>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tarrow::standin {

namespace {
using storesql::Statement;

// The name a file that cannot be read is kept under: beside it, with the time.
std::string asideName(const std::string& path)
{
    const std::string stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    // Stamped to the second, so two files moved aside in one second would collide; the loop then
    // adds "-2", "-3" and so on.
    std::string aside = path + ".corrupt-" + stamp;
    for (int n = 2; std::filesystem::exists(aside); ++n)
        aside = path + ".corrupt-" + stamp + "-" + std::to_string(n);
    return aside;
}

// All tables share table_rows; AUTOINCREMENT keeps rids from being reused, so ORDER BY rid is
// write order even after deletes.
const char* kSchema = R"(
CREATE TABLE accounts(id TEXT PRIMARY KEY, email TEXT NOT NULL, email_key TEXT NOT NULL,
    password_hash TEXT NOT NULL, confirmed_at TEXT, user_metadata TEXT NOT NULL, provider TEXT NOT NULL,
    created_at TEXT NOT NULL);
CREATE INDEX accounts_email ON accounts(email_key);
CREATE TABLE auth_sessions(id TEXT PRIMARY KEY, user_id TEXT NOT NULL, ended INTEGER NOT NULL DEFAULT 0);
CREATE TABLE access_tokens(hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, user_id TEXT NOT NULL,
    expires_at INTEGER NOT NULL);
CREATE TABLE refresh_tokens(token TEXT PRIMARY KEY, session_id TEXT NOT NULL, user_id TEXT NOT NULL,
    revoked_at INTEGER);
CREATE INDEX refresh_tokens_session ON refresh_tokens(session_id);
CREATE TABLE table_rows(rid INTEGER PRIMARY KEY AUTOINCREMENT, tbl TEXT NOT NULL, key TEXT NOT NULL,
    doc TEXT NOT NULL);
CREATE INDEX table_rows_key ON table_rows(tbl, key);
)";
} // namespace

Store::~Store()
{
    close();
}

void Store::close()
{
    // Nulling the handle lets the destructor, openFile() and open() all call close() again without
    // harm.
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void Store::exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite's own message when it gave one, else the connection's; the code travels with it
        // so readable() can sort failures.
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw StoreError(message, sqlite3_errcode(m_db));
    }
}

int Store::userVersion()
{
    Statement s(m_db, "PRAGMA user_version");
    // A database with no user_version set reads 0, which is how createSchema() recognises a new
    // store.
    return s.step() ? int(s.integer(0)) : 0;
}

void Store::openFile(const std::string& path)
{
    close();
    // Made private before SQLite writes anything into it; its journal files take the same mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw StoreError("cannot open " + path + ": " + std::strerror(errno));
    ::fchmod(fd, 0600);
    ::close(fd);
    // FULLMUTEX serialises use of the connection across threads.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK)
        throw StoreError("cannot open " + path + ": " + sqlite3_errmsg(m_db));
    // Another process on the same file (an instance that is still quitting) is waited for.
    sqlite3_busy_timeout(m_db, 10000);
}

// Whether the file is a database whose pages read back whole. Any other failure (a lock held too
// long, no memory) is no reason to move the file aside: it is thrown.
bool Store::readable()
{
    try {
        Statement check(m_db, "PRAGMA quick_check");
        // quick_check answers a single "ok" row when it finds nothing wrong, otherwise rows
        // describing the damage.
        return check.step() && check.text(0) == "ok";
    } catch (const StoreError& e) {
        // Masking to the low byte turns extended result codes into their primary code, so any
        // NOTADB or CORRUPT variant matches.
        if ((e.code & 0xff) == SQLITE_NOTADB || (e.code & 0xff) == SQLITE_CORRUPT) return false;
        throw;
    }
}

void Store::createSchema(const std::function<void()>& seed)
{
    Transaction tx(*this);
    // Two first starts at once: the one that waited finds the work done.
    if (userVersion() != 0) return;
    exec(kSchema);
    // Set in the same transaction as the tables, so a crash leaves either both or neither.
    exec(("PRAGMA user_version = " + std::to_string(schemaVersion)).c_str());
    if (seed) seed();
    tx.commit();
}

Store::OpenResult Store::open(const std::string& path, const std::function<void()>& seed)
{
    if (path.empty()) {
        close();
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
            SQLITE_OK)
            throw StoreError("cannot open a store in memory");
        createSchema(seed);
        return {Opened::memory, {}};
    }
    const std::filesystem::path file(path);
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
        ::chmod(file.parent_path().c_str(), 0700);
    }
    // A zero-length file (one openFile() created earlier) counts as fresh, not existing.
    const bool existed = std::filesystem::exists(file) && std::filesystem::file_size(file) > 0;
    openFile(path);
    OpenResult result{existed ? Opened::existing : Opened::fresh, {}};
    int version = 0;
    bool ok = readable();
    if (ok) {
        version = userVersion();
        if (version > schemaVersion) {
            // Written by a newer program: never touched, this run keeps nothing.
            open({}, seed);
            return {Opened::newer, path};
        }
    }
    if (!ok) {
        close();
        const std::string aside = asideName(path);
        std::filesystem::rename(file, aside);
        // The log and shared-memory files go with it; left behind, they would sit beside the new
        // file.
        for (const char* suffix : {"-wal", "-shm"})
            if (std::filesystem::exists(path + suffix))
                std::filesystem::rename(path + suffix, aside + suffix);
        openFile(path);
        result = {Opened::replacedCorrupt, aside};
    }
    // The write-ahead log lets a reader in while another process writes; FULL makes each commit
    // durable before its answer goes out.
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = FULL");
    createSchema(seed);
    return result;
}

Store::Transaction::Transaction(Store& store) : m_store(store)
{
    // Autocommit on means no transaction is open, so this one owns it; otherwise commit and
    // rollback fall to the outer owner.
    m_owner = sqlite3_get_autocommit(store.m_db) != 0;
    if (m_owner) store.exec("BEGIN IMMEDIATE");
}

Store::Transaction::~Transaction()
{
    // Errors are ignored here, since a destructor must not throw.
    if (m_owner && !m_done) sqlite3_exec(m_store.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Store::Transaction::commit()
{
    if (!m_owner || m_done) return;
    m_store.exec("COMMIT");
    m_done = true;
}

std::vector<StoredRow> Store::rows(const std::string& table)
{
    std::vector<StoredRow> out;
    Statement s(m_db, "SELECT rid, doc FROM table_rows WHERE tbl = ? ORDER BY rid");
    s.bind(table);
    while (s.step())
        out.push_back({s.integer(0), Json::parse(s.text(1))});
    return out;
}

Json Store::rowDocs(const std::string& table)
{
    Json out = Json::array();
    Statement s(m_db, "SELECT doc FROM table_rows WHERE tbl = ? ORDER BY rid");
    s.bind(table);
    while (s.step())
        out.push_back(Json::parse(s.text(0)));
    return out;
}

std::vector<std::string> Store::rowTexts(const std::string& table)
{
    std::vector<std::string> out;
    Statement s(m_db, "SELECT doc FROM table_rows WHERE tbl = ? ORDER BY rid");
    s.bind(table);
    while (s.step())
        out.push_back(s.text(0));
    return out;
}

std::optional<StoredRow> Store::rowByKey(const std::string& table, const std::string& key)
{
    // Keys are not unique in the schema; of duplicates, the oldest row is returned.
    Statement s(m_db, "SELECT rid, doc FROM table_rows WHERE tbl = ? AND key = ? ORDER BY rid LIMIT 1");
    s.bind(table).bind(key);
    if (!s.step()) return std::nullopt;
    return StoredRow{s.integer(0), Json::parse(s.text(1))};
}

long long Store::insertRow(const std::string& table, const std::string& key, const Json& doc)
{
    Statement(m_db, "INSERT INTO table_rows(tbl, key, doc) VALUES (?, ?, ?)")
        .bind(table)
        .bind(key)
        .bind(doc.dump(-1, ' ', false, Json::error_handler_t::replace))
        .run();
    return sqlite3_last_insert_rowid(m_db);
}

void Store::updateRow(long long rid, const std::string& key, const Json& doc)
{
    Statement(m_db, "UPDATE table_rows SET key = ?, doc = ? WHERE rid = ?")
        .bind(key)
        .bind(doc.dump(-1, ' ', false, Json::error_handler_t::replace))
        .bind(rid)
        .run();
}

void Store::deleteRow(long long rid)
{
    Statement(m_db, "DELETE FROM table_rows WHERE rid = ?").bind(rid).run();
}

void Store::clearRows(const std::string& table)
{
    Statement(m_db, "DELETE FROM table_rows WHERE tbl = ?").bind(table).run();
}

void Store::trimRows(const std::string& table, int keep)
{
    // OFFSET keep picks the (keep+1)-th newest rid, which goes together with everything older.
    // With rids 1 to 5 and keep 2 that is rid 3, so 4 and 5 stay. When keep reaches the row count
    // the subquery is NULL and nothing is deleted.
    Statement(m_db, "DELETE FROM table_rows WHERE tbl = ?1 AND rid <= (SELECT rid FROM table_rows WHERE "
                    "tbl = ?1 ORDER BY rid DESC LIMIT 1 OFFSET ?2)")
        .bind(table)
        .bind((long long)keep)
        .run();
}

void Store::clearAll()
{
    // The tables and user_version stay; only their contents go.
    exec("DELETE FROM table_rows; DELETE FROM accounts; DELETE FROM auth_sessions; "
         "DELETE FROM access_tokens; DELETE FROM refresh_tokens;");
}

} // namespace tarrow::standin
