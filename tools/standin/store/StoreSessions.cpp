// The store's accounts, sign-in sessions and tokens.
#include "Store.h"
#include "StoreStatement.h"
#include "SuccessorSeal.h"

#include <QCryptographicHash>

#include <memory>

namespace tarrow::standin {

namespace {
using storesql::Statement;

// Tokens are stored and looked up only as the lowercase hex of their SHA-256, so each query below
// hashes the presented token first and no row holds the token itself.
std::string tokenHash(const std::string& token)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(token), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string emailKey(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

namespace {
constexpr const char* kAccountColumns =
    "SELECT id, email, password_hash, confirmed_at, user_metadata, provider, created_at FROM accounts ";

std::optional<AuthAccount> readAccount(Statement& s)
{
    if (!s.step()) return std::nullopt;
    AuthAccount a;
    a.id = s.text(0);
    a.email = s.text(1);
    a.passwordHash = s.text(2);
    a.confirmedAt = s.optionalText(3);
    // Metadata that cannot be read was set aside at the start; damaged since, it reads as none.
    a.userMetadata = Json::parse(s.text(4), nullptr, false);
    // Parsing without exceptions yields a discarded value on bad text, which is not an object, so
    // that too becomes an empty object.
    if (!a.userMetadata.is_object()) a.userMetadata = Json::object();
    a.provider = s.text(5);
    a.createdAt = s.text(6);
    return a;
}
} // namespace

std::optional<AuthAccount> Store::account(const std::string& id)
{
    Statement s(db(), (std::string(kAccountColumns) + "WHERE id = ?").c_str());
    s.bind(emailKey(id));
    return readAccount(s);
}

std::optional<AuthAccount> Store::accountByEmail(const std::string& email)
{
    // If several rows carry the same key, the earliest by rowid is returned.
    Statement s(db(), (std::string(kAccountColumns) + "WHERE email_key = ? ORDER BY rowid LIMIT 1").c_str());
    s.bind(emailKey(email));
    return readAccount(s);
}

void Store::saveAccount(const AuthAccount& a)
{
    // email_key is derived here from email, which is what accountByEmail matches on; the replace
    // handler writes invalid UTF-8 in the metadata as replacement characters instead of throwing.
    Statement(db(), "INSERT OR REPLACE INTO accounts(id, email, email_key, password_hash, confirmed_at, "
                    "user_metadata, provider, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(a.id)
        .bind(a.email)
        .bind(emailKey(a.email))
        .bind(a.passwordHash)
        .bind(a.confirmedAt)
        .bind(a.userMetadata.dump(-1, ' ', false, Json::error_handler_t::replace))
        .bind(a.provider)
        .bind(a.createdAt)
        .run();
}

void Store::removeAccount(const std::string& id)
{
    Statement(db(), "DELETE FROM accounts WHERE id = ?").bind(emailKey(id)).run();
}

void Store::addSession(const std::string& sessionId, const std::string& userId)
{
    Statement(db(), "INSERT INTO auth_sessions(id, user_id) VALUES (?, ?)")
        .bind(sessionId)
        .bind(userId)
        .run();
}

void Store::addAccessToken(const std::string& token, const std::string& sessionId, const std::string& userId,
                           long long expiresAt)
{
    Statement(db(), "INSERT INTO access_tokens(hash, session_id, user_id, expires_at) VALUES (?, ?, ?, ?)")
        .bind(tokenHash(token))
        .bind(sessionId)
        .bind(userId)
        .bind(expiresAt)
        .run();
}

std::optional<Store::AccessGrant> Store::accessGrant(const std::string& token)
{
    // The join drops tokens whose session is ended or missing, so ending a session withdraws its
    // access tokens before they expire.
    Statement s(db(), "SELECT t.user_id, t.session_id, t.expires_at FROM access_tokens t JOIN auth_sessions "
                      "a ON a.id = t.session_id WHERE t.hash = ? AND a.ended = 0");
    s.bind(tokenHash(token));
    if (!s.step()) return std::nullopt;
    return AccessGrant{s.text(0), s.text(1), s.integer(2)};
}

void Store::pruneAccessTokens(long long expiredBefore)
{
    Statement(db(), "DELETE FROM access_tokens WHERE expires_at < ?").bind(expiredBefore).run();
}

void Store::addRefreshToken(const std::string& token, const std::string& sessionId, const std::string& userId)
{
    Statement(db(), "INSERT INTO refresh_tokens(hash, session_id, user_id) VALUES (?, ?, ?)")
        .bind(tokenHash(token))
        .bind(sessionId)
        .bind(userId)
        .run();
}

std::optional<Store::RefreshGrant> Store::refreshGrant(const std::string& token)
{
    // The LEFT JOIN keeps a token whose session row is gone, and COALESCE reports that session as
    // ended, so the caller sees an unusable token rather than none.
    Statement s(db(),
                "SELECT r.user_id, r.session_id, r.revoked_at, COALESCE(a.ended, 1) FROM refresh_tokens "
                "r LEFT JOIN auth_sessions a ON a.id = r.session_id WHERE r.hash = ?");
    s.bind(tokenHash(token));
    if (!s.step()) return std::nullopt;
    RefreshGrant g{s.text(0), s.text(1), std::nullopt, s.integer(3) != 0};
    // revokedAt is filled only for a non-NULL column, since integer() would read NULL as 0.
    if (!s.isNull(2)) g.revokedAt = s.integer(2);
    return g;
}

std::optional<std::string> Store::successorOf(const std::string& token)
{
    // A retry may come after the successor was spent in turn: the chain is followed to its live end.
    std::string current = token;
    // Example: A spent with successor B, B spent with successor C, C live: step 0 opens B, step 1
    // opens C, step 2 finds C unrevoked and returns it. A token unrevoked at step 0 has nothing to
    // retry to, and a chain longer than 16 gives nullopt.
    for (int step = 0; step < 16; ++step) {
        Statement s(db(), "SELECT revoked_at, successor, session_id FROM refresh_tokens WHERE hash = ?");
        s.bind(tokenHash(current));
        if (!s.step()) return std::nullopt;
        if (s.isNull(0)) return step == 0 ? std::nullopt : std::optional<std::string>(current);
        const auto sealed = s.optionalText(1);
        // None: spent before successors were kept, or its window has passed and it was cleared.
        const auto opened = sealed ? SuccessorSeal::open(current, *sealed) : std::nullopt;
        if (!opened) return std::nullopt;
        const std::string next = *opened;
        // Only a live or spent token of the same session counts.
        Statement check(db(), "SELECT session_id FROM refresh_tokens WHERE hash = ?");
        check.bind(tokenHash(next));
        if (!check.step() || check.text(0) != s.text(2)) return std::nullopt;
        current = next;
    }
    return std::nullopt;
}

void Store::revokeRefreshToken(const std::string& token, long long at, const std::string& successor)
{
    // The successor is sealed under the spent token itself, which the table holds only as a hash,
    // so the stored text opens only for a caller who presents that token again.
    Statement(db(), "UPDATE refresh_tokens SET revoked_at = ?, successor = ? WHERE hash = ?")
        .bind(at)
        .bind(SuccessorSeal::seal(token, successor))
        .bind(tokenHash(token))
        .run();
}

// Prepared on first use and kept in slot; later calls return it as is and ignore sql, so each slot
// serves one query only.
storesql::Statement& Store::kept(std::unique_ptr<Statement>& slot, const char* sql)
{
    if (!slot) slot = std::make_unique<Statement>(db(), sql);
    return *slot;
}

void Store::clearSuccessors(long long spentBefore)
{
    Statement& clear =
        kept(m_clearSuccessors,
             "UPDATE refresh_tokens SET successor = NULL WHERE successor IS NOT NULL AND revoked_at < ?");
    {
        // The inner scope rewinds the update before the checkpoint below, so it holds nothing
        // open; sqlite3_changes still reports the rows it changed.
        const storesql::Rewind rewind(clear);
        clear.bind(spentBefore).run();
    }
    // The flag stays set until a checkpoint succeeds, so a flush that cannot run now is tried
    // again by a later call.
    if (sqlite3_changes(db()) > 0) m_logHoldsCleared = true;
    flushClearedSuccessors();
}

std::optional<long long> Store::earliestSuccessor()
{
    Statement& earliest =
        kept(m_earliestSuccessor, "SELECT min(revoked_at) FROM refresh_tokens WHERE successor IS NOT NULL");
    const storesql::Rewind rewind(earliest);
    if (!earliest.step() || earliest.isNull(0)) return std::nullopt;
    return earliest.integer(0);
}

bool Store::flushClearedSuccessors()
{
    if (!m_logHoldsCleared) return true;
    // Inside an open transaction no checkpoint is tried; the flag stays set and false is returned.
    if (!sqlite3_get_autocommit(db())) return false;
    // The cleared rows' earlier versions are frames of the log: copied into the file they are
    // overwritten by the cleared ones, and the log is cut to nothing. A memory store has no log.
    // It does not wait for readers (a large select's snapshot, another process): the sweep comes
    // back for it, and the caller's lock is not held meanwhile.
    sqlite3_busy_timeout(db(), 0);
    // Any other result, such as SQLITE_BUSY from a reader, leaves the flag set.
    if (sqlite3_wal_checkpoint_v2(db(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK)
        m_logHoldsCleared = false;
    sqlite3_busy_timeout(db(), kBusyTimeoutMs);
    return !m_logHoldsCleared;
}

void Store::hashStoredRefreshTokens()
{
    // Moves tokens kept in the clear into a table keyed by their hash; successor stays NULL on
    // every moved row, so successorOf has nothing to follow from them.
    exec("CREATE TABLE refresh_tokens_hashed(hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, user_id TEXT "
         "NOT NULL, revoked_at INTEGER, successor TEXT)");
    {
        Statement s(db(), "SELECT token, session_id, user_id, revoked_at FROM refresh_tokens");
        while (s.step()) {
            // When two stored tokens give the same hash, INSERT OR IGNORE keeps the first.
            Statement insert(db(), "INSERT OR IGNORE INTO refresh_tokens_hashed(hash, session_id, user_id, "
                                   "revoked_at) VALUES (?, ?, ?, ?)");
            insert.bind(tokenHash(s.text(0))).bind(s.text(1)).bind(s.text(2));
            // A NULL revoked_at is carried over as NULL, not as the 0 integer() would give.
            if (s.isNull(3))
                insert.bind(std::optional<std::string>());
            else
                insert.bind(s.integer(3));
            insert.run();
        }
    }
    // With secure_delete on, the pages that held the tokens in the clear are overwritten.
    exec("DROP TABLE refresh_tokens");
    exec("ALTER TABLE refresh_tokens_hashed RENAME TO refresh_tokens");
    // Made after the rename, as dropping the old table took any index with it.
    exec("CREATE INDEX refresh_tokens_session ON refresh_tokens(session_id)");
}

void Store::endSessions(const std::string& userId, const std::string& sessionId, const std::string& scope)
{
    // "?2 = ?2" keeps parameter 2 in the global query so the second bind has a slot; without it
    // that bind fails and throws. Any scope but "global" or "others" ends only the one session
    // given.
    const char* sql = scope == "global" ? "UPDATE auth_sessions SET ended = 1 WHERE user_id = ?1 AND ?2 = ?2"
                      : scope == "others"
                          ? "UPDATE auth_sessions SET ended = 1 WHERE user_id = ?1 AND id != ?2"
                          : "UPDATE auth_sessions SET ended = 1 WHERE user_id = ?1 AND id = ?2";
    Statement(db(), sql).bind(userId).bind(sessionId).run();
}

} // namespace tarrow::standin
