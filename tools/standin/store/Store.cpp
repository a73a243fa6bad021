#include "Store.h"
#include "StoreStatement.h"

#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>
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
    std::string aside = path + ".corrupt-" + stamp;
    for (int n = 2; std::filesystem::exists(aside); ++n)
        aside = path + ".corrupt-" + stamp + "-" + std::to_string(n);
    return aside;
}

// Rows that could not be read: kept as they were found, out of the way of every request.
#define TARROW_SET_ASIDE_TABLE                                                                               \
    "CREATE TABLE set_aside_rows(id INTEGER PRIMARY KEY AUTOINCREMENT, tbl TEXT NOT NULL, key TEXT, doc, "   \
    "set_aside_at TEXT NOT NULL);"

const char* kSchema = R"(
CREATE TABLE accounts(id TEXT PRIMARY KEY, email TEXT NOT NULL, email_key TEXT NOT NULL,
    password_hash TEXT NOT NULL, confirmed_at TEXT, user_metadata TEXT NOT NULL, provider TEXT NOT NULL,
    created_at TEXT NOT NULL);
CREATE INDEX accounts_email ON accounts(email_key);
CREATE TABLE auth_sessions(id TEXT PRIMARY KEY, user_id TEXT NOT NULL, ended INTEGER NOT NULL DEFAULT 0);
CREATE TABLE access_tokens(hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, user_id TEXT NOT NULL,
    expires_at INTEGER NOT NULL);
CREATE TABLE refresh_tokens(hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, user_id TEXT NOT NULL,
    revoked_at INTEGER, successor TEXT);
CREATE INDEX refresh_tokens_session ON refresh_tokens(session_id);
CREATE TABLE table_rows(rid INTEGER PRIMARY KEY AUTOINCREMENT, tbl TEXT NOT NULL, key TEXT NOT NULL,
    doc TEXT NOT NULL);
CREATE INDEX table_rows_key ON table_rows(tbl, key);
)" TARROW_SET_ASIDE_TABLE;

// A table's rows in write order, read a part at a time; older programs ignore it.
const char* kRowOrderIndex = "CREATE INDEX IF NOT EXISTS table_rows_order ON table_rows(tbl, rid)";

// A value the JSON functions can read as an object; anything else (cut short, not text) is not.
#define TARROW_UNREADABLE(column)                                                                            \
    "CASE WHEN typeof(" column ") <> 'text' THEN 1 WHEN NOT json_valid(" column                              \
    ") THEN 1 WHEN json_type(" column ") <> 'object' THEN 1 ELSE 0 END"
} // namespace

bool StoreError::cannotWrite() const
{
    const int primary = code & 0xff;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_READONLY ||
           primary == SQLITE_CANTOPEN;
}

SqliteConnection::SqliteConnection(const std::string& path, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw StoreError("cannot open " + path + ": " + message, rc);
    }
    m_db = db;
}

void SqliteConnection::reset()
{
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Store::Store() = default;

Store::~Store()
{
    close();
}

void Store::close()
{
    m_clearSuccessors.reset();
    m_earliestSuccessor.reset();
    if (!m_connection) return;
    {
        std::lock_guard lock(m_sideMutex);
        m_closed = true;
        m_idleReaders.clear();
    }
    // Everything the log holds goes into the main file, and the log is emptied: a copy of the
    // file alone is whole. Another process still on the file keeps its own log going.
    sqlite3_exec(db(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    m_connection.reset();
}

void Store::exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db());
        sqlite3_free(error);
        throw StoreError(message, sqlite3_extended_errcode(db()));
    }
}

int Store::userVersion()
{
    Statement s(db(), "PRAGMA user_version");
    return s.step() ? int(s.integer(0)) : 0;
}

void Store::openFile(const std::string& path)
{
    m_connection.reset();
    // Made private before SQLite writes anything into it; its journal files take the same mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw StoreError("cannot open " + path + ": " + std::strerror(errno));
    ::fchmod(fd, 0600);
    ::close(fd);
    m_connection = SqliteConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX);
    m_path = path;
    // Another process on the same file (an instance that is still quitting) is waited for.
    sqlite3_busy_timeout(db(), kBusyTimeoutMs);
}

void Store::openMemory(const std::function<void()>& seed)
{
    m_connection = SqliteConnection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX);
    m_path.clear();
    createSchema(seed);
    exec(kRowOrderIndex);
}

// Whether the file is a database whose pages read back whole. Any other failure (a lock held too
// long, no memory) is no reason to move the file aside: it is thrown.
bool Store::readable()
{
    try {
        Statement check(db(), "PRAGMA quick_check");
        return check.step() && check.text(0) == "ok";
    } catch (const StoreError& e) {
        if ((e.code & 0xff) == SQLITE_NOTADB || (e.code & 0xff) == SQLITE_CORRUPT) return false;
        throw;
    }
}

void Store::createSchema(const std::function<void()>& seed)
{
    Transaction tx(*this);
    // Two first starts at once: the one that waited finds the work done.
    const int version = userVersion();
    if (version >= schemaVersion) return;
    if (version == 0) {
        exec(kSchema);
        if (seed) seed();
    } else {
        // Version 1 kept refresh tokens in the clear and had nowhere to set rows aside.
        hashStoredRefreshTokens();
        exec(TARROW_SET_ASIDE_TABLE);
    }
    exec(("PRAGMA user_version = " + std::to_string(schemaVersion)).c_str());
    tx.commit();
}

std::vector<SetAsideRow> Store::setAsideUnreadableRows()
{
    Transaction tx(*this);
    std::vector<SetAsideRow> out;
    std::vector<long long> rids;
    {
        Statement s(db(), "SELECT rid, tbl, key FROM table_rows WHERE " TARROW_UNREADABLE("doc"));
        while (s.step()) {
            rids.push_back(s.integer(0));
            out.push_back({s.text(1), s.text(2)});
        }
    }
    const std::string at = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    for (const long long rid : rids) {
        Statement(db(),
                  "INSERT INTO set_aside_rows(tbl, key, doc, set_aside_at) SELECT tbl, key, doc, ? FROM "
                  "table_rows WHERE rid = ?")
            .bind(at)
            .bind(rid)
            .run();
        Statement(db(), "DELETE FROM table_rows WHERE rid = ?").bind(rid).run();
    }
    // An account's own metadata: the account stays (it signs in), its damaged metadata is kept aside.
    std::vector<std::string> accounts;
    {
        Statement s(db(), "SELECT id FROM accounts WHERE " TARROW_UNREADABLE("user_metadata"));
        while (s.step())
            accounts.push_back(s.text(0));
    }
    for (const std::string& id : accounts) {
        Statement(db(), "INSERT INTO set_aside_rows(tbl, key, doc, set_aside_at) SELECT "
                        "'auth.accounts.user_metadata', id, user_metadata, ? FROM accounts WHERE id = ?")
            .bind(at)
            .bind(id)
            .run();
        Statement(db(), "UPDATE accounts SET user_metadata = '{}' WHERE id = ?").bind(id).run();
        out.push_back({"auth.accounts.user_metadata", id});
    }
    tx.commit();
    return out;
}

Store::OpenResult Store::open(const std::string& path, const std::function<void()>& seed)
{
    if (path.empty()) {
        openMemory(seed);
        return {Opened::memory, {}, {}, {}};
    }
    try {
        return openPath(path, seed);
    } catch (const std::exception& e) {
        // A folder in the file's place, a folder without rights, a full or read-only disk: this
        // run keeps nothing, and whatever is at the path stays as it is.
        m_connection.reset();
        const std::string reason = e.what();
        openMemory(seed);
        return {Opened::unusable, path, reason, {}};
    }
}

Store::OpenResult Store::openPath(const std::string& path, const std::function<void()>& seed)
{
    const std::filesystem::path file(path);
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
        ::chmod(file.parent_path().c_str(), 0700);
    }
    const bool existed = std::filesystem::exists(file) && std::filesystem::file_size(file) > 0;
    openFile(path);
    OpenResult result{existed ? Opened::existing : Opened::fresh, {}, {}, {}};
    bool ok = readable();
    if (ok && userVersion() > schemaVersion) {
        // Written by a newer program: never touched, this run keeps nothing.
        m_connection.reset();
        openMemory(seed);
        return {Opened::newer, path, {}, {}};
    }
    if (!ok) {
        m_connection.reset();
        const std::string aside = asideName(path);
        std::filesystem::rename(file, aside);
        for (const char* suffix : {"-wal", "-shm"})
            if (std::filesystem::exists(path + suffix))
                std::filesystem::rename(path + suffix, aside + suffix);
        openFile(path);
        result = {Opened::replacedCorrupt, aside, {}, {}};
    }
    // The write-ahead log lets a reader in while another process writes; FULL makes each commit
    // durable before its answer goes out; what is deleted (spent tokens, old rows) is overwritten,
    // not left readable in free pages.
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = FULL");
    exec("PRAGMA secure_delete = ON");
    createSchema(seed);
    try {
        exec(kRowOrderIndex);
    } catch (const StoreError&) {
        // A file that cannot take it now is read by the key's index instead, only more slowly.
    }
    result.setAside = setAsideUnreadableRows();
    return result;
}

Store::Transaction::Transaction(Store& store) : m_store(store)
{
    m_owner = sqlite3_get_autocommit(store.db()) != 0;
    if (m_owner) store.exec("BEGIN IMMEDIATE");
}

Store::Transaction::~Transaction()
{
    if (m_owner && !m_done) sqlite3_exec(m_store.db(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Store::Transaction::commit()
{
    if (!m_owner || m_done) return;
    m_store.exec("COMMIT");
    m_done = true;
    m_store.flushClearedSuccessors();
}

// A stored row's document; nullopt for one that cannot be read (damaged since the start): it is
// left out of the answer, and set aside at the next start.
std::optional<Json> Store::readDoc(const std::string& text)
{
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

std::vector<StoredRow> Store::rows(const std::string& table)
{
    std::vector<StoredRow> out;
    Statement s(db(), "SELECT rid, doc FROM table_rows WHERE tbl = ? ORDER BY rid");
    s.bind(table);
    while (s.step())
        if (auto doc = readDoc(s.text(1))) out.push_back({s.integer(0), std::move(*doc)});
    return out;
}

Json Store::rowDocs(const std::string& table)
{
    Json out = Json::array();
    Statement s(db(), "SELECT doc FROM table_rows WHERE tbl = ? ORDER BY rid");
    s.bind(table);
    while (s.step())
        if (auto doc = readDoc(s.text(0))) out.push_back(std::move(*doc));
    return out;
}

namespace {
std::vector<StoredText> readRowTexts(sqlite3* db, const std::string& table)
{
    std::vector<StoredText> out;
    // Along the (tbl, rid) index: it costs what it reads, whatever the other tables hold.
    Statement s(db, "SELECT rid, doc FROM table_rows WHERE tbl = ? ORDER BY rid");
    s.bind(table);
    while (s.step())
        out.push_back({s.integer(0), s.text(1)});
    return out;
}

void execOn(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw StoreError(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}
} // namespace

std::vector<StoredText> Store::rowTexts(const std::string& table)
{
    return readRowTexts(db(), table);
}

std::optional<Store::Snapshot> Store::snapshot()
{
    if (m_path.empty()) return std::nullopt;
    SqliteConnection connection;
    {
        std::lock_guard lock(m_sideMutex);
        if (!m_idleReaders.empty()) {
            connection = std::move(m_idleReaders.back());
            m_idleReaders.pop_back();
        }
    }
    if (!connection) {
        connection = SqliteConnection(m_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        sqlite3_busy_timeout(connection.get(), kBusyTimeoutMs);
        execOn(connection.get(), "PRAGMA query_only = ON");
    }
    // The log's moment is taken at the transaction's first read, here, not at the caller's first.
    execOn(connection.get(), "BEGIN");
    Statement(connection.get(), "SELECT 1 FROM table_rows LIMIT 1").run();
    return Snapshot(*this, std::move(connection));
}

Store::Snapshot::Snapshot(Store& store, SqliteConnection connection)
    : m_store(&store), m_connection(std::move(connection))
{
}

Store::Snapshot::~Snapshot()
{
    if (!m_connection) return;
    sqlite3_exec(m_connection.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    // A few are kept for the next reads, without the pages they cached (memory goes back after a
    // burst of large reads); past them, or once the store is closed, it is closed.
    sqlite3_db_release_memory(m_connection.get());
    constexpr std::size_t kIdleReaders = 4;
    std::lock_guard lock(m_store->m_sideMutex);
    if (!m_store->m_closed && m_store->m_idleReaders.size() < kIdleReaders &&
        sqlite3_get_autocommit(m_connection.get()))
        m_store->m_idleReaders.push_back(std::move(m_connection));
}

std::vector<StoredText> Store::Snapshot::rowTexts(const std::string& table)
{
    return readRowTexts(m_connection.get(), table);
}

long long Store::dataVersion()
{
    Statement s(db(), "PRAGMA data_version");
    return s.step() ? s.integer(0) : 0;
}

Store::WriteMark::WriteMark(Store& store)
    : m_store(store), m_write(store.m_rowWrites), m_dataVersion(store.dataVersion())
{
    std::lock_guard lock(store.m_sideMutex);
    store.m_marks.insert(m_write);
}

Store::WriteMark::~WriteMark()
{
    std::lock_guard lock(m_store.m_sideMutex);
    auto& marks = m_store.m_marks;
    marks.erase(marks.find(m_write));
    auto& written = m_store.m_written;
    if (marks.empty()) {
        std::deque<std::pair<long long, long long>>().swap(written);
        return;
    }
    while (!written.empty() && written.front().first <= *marks.begin())
        written.pop_front();
}

std::optional<std::vector<long long>> Store::rowsWrittenSince(const WriteMark& mark)
{
    if (dataVersion() != mark.m_dataVersion) return std::nullopt;
    std::vector<long long> out;
    {
        std::lock_guard lock(m_sideMutex);
        for (const auto& [write, rid] : m_written)
            if (write > mark.m_write) out.push_back(rid);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Rows deleted need no note: a rid is never used again, so a write looking for one finds nothing.
void Store::rowWritten(long long rid)
{
    ++m_rowWrites;
    std::lock_guard lock(m_sideMutex);
    if (!m_marks.empty()) m_written.emplace_back(m_rowWrites, rid);
}

std::optional<StoredRow> Store::rowByRid(const std::string& table, long long rid)
{
    Statement s(db(), "SELECT doc FROM table_rows WHERE rid = ? AND tbl = ?");
    s.bind(rid).bind(table);
    if (!s.step()) return std::nullopt;
    auto doc = readDoc(s.text(0));
    if (!doc) return std::nullopt;
    return StoredRow{rid, std::move(*doc)};
}

std::optional<StoredRow> Store::rowByKey(const std::string& table, const std::string& key)
{
    Statement s(db(), "SELECT rid, doc FROM table_rows WHERE tbl = ? AND key = ? ORDER BY rid LIMIT 1");
    s.bind(table).bind(key);
    if (!s.step()) return std::nullopt;
    auto doc = readDoc(s.text(1));
    if (!doc) return std::nullopt;
    return StoredRow{s.integer(0), std::move(*doc)};
}

long long Store::insertRow(const std::string& table, const std::string& key, const Json& doc)
{
    Statement(db(), "INSERT INTO table_rows(tbl, key, doc) VALUES (?, ?, ?)")
        .bind(table)
        .bind(key)
        .bind(doc.dump(-1, ' ', false, Json::error_handler_t::replace))
        .run();
    const long long rid = sqlite3_last_insert_rowid(db());
    rowWritten(rid);
    return rid;
}

void Store::updateRow(long long rid, const std::string& key, const Json& doc)
{
    rowWritten(rid);
    Statement(db(), "UPDATE table_rows SET key = ?, doc = ? WHERE rid = ?")
        .bind(key)
        .bind(doc.dump(-1, ' ', false, Json::error_handler_t::replace))
        .bind(rid)
        .run();
}

void Store::deleteRow(long long rid)
{
    Statement(db(), "DELETE FROM table_rows WHERE rid = ?").bind(rid).run();
}

void Store::clearRows(const std::string& table)
{
    Statement(db(), "DELETE FROM table_rows WHERE tbl = ?").bind(table).run();
}

void Store::trimRows(const std::string& table, int keep)
{
    Statement(db(), "DELETE FROM table_rows WHERE tbl = ?1 AND rid <= (SELECT rid FROM table_rows WHERE "
                    "tbl = ?1 ORDER BY rid DESC LIMIT 1 OFFSET ?2)")
        .bind(table)
        .bind((long long)keep)
        .run();
}

void Store::clearAll()
{
    exec("DELETE FROM table_rows; DELETE FROM accounts; DELETE FROM auth_sessions; "
         "DELETE FROM access_tokens; DELETE FROM refresh_tokens; DELETE FROM set_aside_rows;");
}

} // namespace tarrow::standin
