// The store's accounts, sign-in sessions and tokens.
#include "Store.h"
#include "StoreStatement.h"

#include <QCryptographicHash>

namespace tarrow::standin {

namespace {
using storesql::Statement;

// Access tokens are stored and looked up only as this 64-character hex SHA-256 digest, so
// addAccessToken and accessGrant must hash the same way for a lookup to match.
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
// readAccount reads columns 0 to 6 in this order; the trailing space lets a WHERE clause be
// appended directly.
constexpr const char* kAccountColumns =
    "SELECT id, email, password_hash, confirmed_at, user_metadata, provider, created_at FROM accounts ";

// Reads only the first row and gives nullopt when there is none; a NULL confirmed_at stays
// nullopt, while NULL in the other text columns becomes an empty string.
std::optional<AuthAccount> readAccount(Statement& s)
{
    if (!s.step()) return std::nullopt;
    AuthAccount a;
    a.id = s.text(0);
    a.email = s.text(1);
    a.passwordHash = s.text(2);
    a.confirmedAt = s.optionalText(3);
    a.userMetadata = Json::parse(s.text(4));
    a.provider = s.text(5);
    a.createdAt = s.text(6);
    return a;
}
} // namespace

std::optional<AuthAccount> Store::account(const std::string& id)
{
    Statement s(m_db, (std::string(kAccountColumns) + "WHERE id = ?").c_str());
    s.bind(emailKey(id));
    return readAccount(s);
}

std::optional<AuthAccount> Store::accountByEmail(const std::string& email)
{
    // Several rows can share a case-folded key; ORDER BY rowid picks the earliest inserted.
    Statement s(m_db, (std::string(kAccountColumns) + "WHERE email_key = ? ORDER BY rowid LIMIT 1").c_str());
    s.bind(emailKey(email));
    return readAccount(s);
}

void Store::saveAccount(const AuthAccount& a)
{
    // A row that conflicts on a unique constraint is replaced rather than rejected. email_key is
    // derived from email on every save, so the two stay in step, and an unset confirmedAt binds as
    // NULL.
    Statement(m_db, "INSERT OR REPLACE INTO accounts(id, email, email_key, password_hash, confirmed_at, "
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
    Statement(m_db, "DELETE FROM accounts WHERE id = ?").bind(emailKey(id)).run();
}

void Store::addSession(const std::string& sessionId, const std::string& userId)
{
    Statement(m_db, "INSERT INTO auth_sessions(id, user_id) VALUES (?, ?)")
        .bind(sessionId)
        .bind(userId)
        .run();
}

void Store::addAccessToken(const std::string& token, const std::string& sessionId, const std::string& userId,
                           long long expiresAt)
{
    // accessGrant does not compare expiresAt with the clock, so its callers check it and
    // pruneAccessTokens removes old rows.
    Statement(m_db, "INSERT INTO access_tokens(hash, session_id, user_id, expires_at) VALUES (?, ?, ?, ?)")
        .bind(tokenHash(token))
        .bind(sessionId)
        .bind(userId)
        .bind(expiresAt)
        .run();
}

std::optional<Store::AccessGrant> Store::accessGrant(const std::string& token)
{
    // The inner join drops tokens whose session is ended or has no row, so ending a session cuts
    // off its access tokens at once.
    Statement s(m_db, "SELECT t.user_id, t.session_id, t.expires_at FROM access_tokens t JOIN auth_sessions "
                      "a ON a.id = t.session_id WHERE t.hash = ? AND a.ended = 0");
    s.bind(tokenHash(token));
    if (!s.step()) return std::nullopt;
    return AccessGrant{s.text(0), s.text(1), s.integer(2)};
}

void Store::pruneAccessTokens(long long expiredBefore)
{
    // The comparison is strict: with expiredBefore 1000, a token expiring at 1000 is kept and one
    // at 999 is removed.
    Statement(m_db, "DELETE FROM access_tokens WHERE expires_at < ?").bind(expiredBefore).run();
}

void Store::addRefreshToken(const std::string& token, const std::string& sessionId, const std::string& userId)
{
    Statement(m_db, "INSERT INTO refresh_tokens(token, session_id, user_id) VALUES (?, ?, ?)")
        .bind(token)
        .bind(sessionId)
        .bind(userId)
        .run();
}

std::optional<Store::RefreshGrant> Store::refreshGrant(const std::string& token)
{
    // LEFT JOIN with COALESCE(a.ended, 1) still finds a token whose session row is gone and
    // reports that session as ended.
    Statement s(m_db,
                "SELECT r.user_id, r.session_id, r.revoked_at, COALESCE(a.ended, 1) FROM refresh_tokens "
                "r LEFT JOIN auth_sessions a ON a.id = r.session_id WHERE r.token = ?");
    s.bind(token);
    if (!s.step()) return std::nullopt;
    RefreshGrant g{s.text(0), s.text(1), std::nullopt, s.integer(3) != 0};
    // revoked_at is read only when it is not NULL, because integer() would turn NULL into 0.
    if (!s.isNull(2)) g.revokedAt = s.integer(2);
    return g;
}

std::optional<std::string> Store::currentRefreshToken(const std::string& sessionId)
{
    Statement s(m_db, "SELECT token FROM refresh_tokens WHERE session_id = ? AND revoked_at IS NULL LIMIT 1");
    s.bind(sessionId);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

void Store::revokeRefreshToken(const std::string& token, long long at)
{
    // An already revoked token gets its time moved to at; an unknown token changes no row and
    // raises nothing.
    Statement(m_db, "UPDATE refresh_tokens SET revoked_at = ? WHERE token = ?").bind(at).bind(token).run();
}

void Store::endSessions(const std::string& userId, const std::string& sessionId, const std::string& scope)
{
    // ?2 = ?2 holds for any bound text, so "global" ends all of the user's sessions while still
    // using parameter 2, and all three statements take the same two binds. Any scope other than
    // "global" or "others" ends only sessionId.
    const char* sql = scope == "global" ? "UPDATE auth_sessions SET ended = 1 WHERE user_id = ?1 AND ?2 = ?2"
                      : scope == "others"
                          ? "UPDATE auth_sessions SET ended = 1 WHERE user_id = ?1 AND id != ?2"
                          : "UPDATE auth_sessions SET ended = 1 WHERE user_id = ?1 AND id = ?2";
    Statement(m_db, sql).bind(userId).bind(sessionId).run();
}

} // namespace tarrow::standin
