/*
 * Wraps one SQLite prepared statement for the store. The constructor prepares it, and chained bind
 * calls fill parameters 1, 2, 3 in call order. step or run then executes it, and the column
 * readers read the current row. Any failure in prepare or step is thrown as StoreError with the
 * connection's message and code.
 */
#pragma once

// The store's prepared statements, shared by its two files.
#include "Store.h"

#include <sqlite3.h>

#include <optional>
#include <string>

namespace tarrow::standin::storesql {

// A prepared statement; values bound in order from 1.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) fail();
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement& bind(const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as emailKey(...) can
        // be bound and dropped at once.
        sqlite3_bind_text(m_stmt, ++m_index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(long long value)
    {
        sqlite3_bind_int64(m_stmt, ++m_index, value);
        return *this;
    }
    Statement& bind(const std::optional<std::string>& text)
    {
        // A NULL still takes the next parameter index, which keeps later binds in their positions.
        if (!text) return sqlite3_bind_null(m_stmt, ++m_index), *this;
        return bind(*text);
    }
    // True while there is a row to read.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail();
        return false;
    }
    void run() { step(); }
    std::string text(int column) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        // The length comes from sqlite3_column_bytes, so embedded NUL bytes are kept; a NULL
        // column gives an empty string.
        return p ? std::string(p, std::size_t(sqlite3_column_bytes(m_stmt, column))) : std::string();
    }
    std::optional<std::string> optionalText(int column) const
    {
        if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL) return std::nullopt;
        return text(column);
    }
    long long integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

private:
    [[noreturn]] void fail() { throw StoreError(sqlite3_errmsg(m_db), sqlite3_errcode(m_db)); }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_index = 0;
};

} // namespace tarrow::standin::storesql
