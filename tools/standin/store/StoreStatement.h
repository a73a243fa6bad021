#pragma once

// The store's SQLite handles, shared by its two files.
#include "Store.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <utility>

namespace tarrow::standin::storesql {

// A prepared statement; values bound in order from 1. Move-only: it is finalized exactly once.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) fail();
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept
        : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)), m_index(other.m_index)
    {
    }
    Statement& operator=(Statement&&) = delete;

    // A value that cannot be bound (too big, no memory, a wrong index) fails the statement here,
    // not as a quietly missing value later.
    Statement& bind(const std::string& text)
    {
        return check(sqlite3_bind_text(m_stmt, ++m_index, text.data(), int(text.size()), SQLITE_TRANSIENT));
    }
    Statement& bind(long long value) { return check(sqlite3_bind_int64(m_stmt, ++m_index, value)); }
    Statement& bind(const std::optional<std::string>& text)
    {
        if (!text) return check(sqlite3_bind_null(m_stmt, ++m_index));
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
        return p ? std::string(p, std::size_t(sqlite3_column_bytes(m_stmt, column))) : std::string();
    }
    std::optional<std::string> optionalText(int column) const
    {
        if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL) return std::nullopt;
        return text(column);
    }
    long long integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    // Ready to run again with new values; a statement kept for reuse is rewound after each use, so
    // that it holds no read transaction open meanwhile.
    void rewind()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_index = 0;
    }

private:
    Statement& check(int rc)
    {
        if (rc != SQLITE_OK) throw StoreError(std::string("cannot bind a value: ") + sqlite3_errstr(rc), rc);
        return *this;
    }
    [[noreturn]] void fail() { throw StoreError(sqlite3_errmsg(m_db), sqlite3_extended_errcode(m_db)); }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_index = 0;
};

// Rewinds a kept statement when its use ends, also when the use throws.
class Rewind
{
public:
    explicit Rewind(Statement& statement) : m_statement(statement) {}
    ~Rewind() { m_statement.rewind(); }
    Rewind(const Rewind&) = delete;
    Rewind& operator=(const Rewind&) = delete;

private:
    Statement& m_statement;
};

} // namespace tarrow::standin::storesql
