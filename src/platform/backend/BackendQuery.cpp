/*
 * Builds a table request step by step and hands it to the client to run. Builder calls set the
 * method, body or flags, or append key/value pairs to m_params. queryString() turns these into the
 * URL query, and execute() passes a copy to BackendClient::executeQuery, which adds the verb,
 * headers and body.
 */
#include "platform/backend/BackendQuery.h"

#include "platform/backend/BackendClient.h"

#include <QUrl>

namespace tarrow {

namespace {
// A value inside in.(...) is quoted when it holds a character PostgREST reads as syntax.
QString quoteListValue(const QString& value)
{
    // Comma, parentheses, double quote, colon, backslash and space are list syntax; an empty value
    // is quoted too, so in(c, {""}) yields in.("").
    static const QString reserved = QStringLiteral(",()\":\\ ");
    bool needs = value.isEmpty();
    for (QChar c : value)
        if (reserved.contains(c)) needs = true;
    if (!needs) return value;
    QString escaped = value;
    // Backslashes are doubled before quotes are escaped, so a quote's new backslash is not doubled
    // again: the value a"b comes out as "a\"b".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString encode(const QString& text)
{
    // Besides the always-unreserved characters, *, comma, dot and parentheses stay literal, so
    // eq.5 and in.(a,b) read as filter syntax; a space becomes %20.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "*,.()"));
}
} // namespace

BackendQuery::BackendQuery(BackendClient* client, QString table) : m_client(client), m_table(std::move(table))
{
}

BackendQuery& BackendQuery::select(const QString& columns)
{
    m_columns = columns;
    return *this;
}

BackendQuery& BackendQuery::insert(Json rows)
{
    m_method = Method::Insert;
    m_body = std::move(rows);
    return *this;
}

BackendQuery& BackendQuery::update(Json values)
{
    m_method = Method::Update;
    m_body = std::move(values);
    return *this;
}

BackendQuery& BackendQuery::upsert(Json rows, const QString& onConflict, bool ignoreDuplicates)
{
    m_method = Method::Upsert;
    m_body = std::move(rows);
    m_onConflict = onConflict;
    m_ignoreDuplicates = ignoreDuplicates;
    return *this;
}

BackendQuery& BackendQuery::remove()
{
    m_method = Method::Delete;
    return *this;
}

BackendQuery& BackendQuery::filter(const QString& column, const char* op, const QString& value)
{
    // The value goes in as given after op and a dot, e.g. eq("id", "7") adds id=eq.7; only in()
    // quotes its values.
    m_params.append({column, QString::fromLatin1(op) + QLatin1Char('.') + value});
    return *this;
}

BackendQuery& BackendQuery::eq(const QString& c, const QString& v)
{
    return filter(c, "eq", v);
}
BackendQuery& BackendQuery::neq(const QString& c, const QString& v)
{
    return filter(c, "neq", v);
}
BackendQuery& BackendQuery::gt(const QString& c, const QString& v)
{
    return filter(c, "gt", v);
}
BackendQuery& BackendQuery::gte(const QString& c, const QString& v)
{
    return filter(c, "gte", v);
}
BackendQuery& BackendQuery::lt(const QString& c, const QString& v)
{
    return filter(c, "lt", v);
}
BackendQuery& BackendQuery::lte(const QString& c, const QString& v)
{
    return filter(c, "lte", v);
}
BackendQuery& BackendQuery::is(const QString& c, const QString& v)
{
    return filter(c, "is", v);
}

BackendQuery& BackendQuery::in(const QString& column, const QStringList& values)
{
    QStringList quoted;
    for (const auto& v : values)
        quoted << quoteListValue(v);
    return filter(column, "in", QLatin1Char('(') + quoted.join(QLatin1Char(',')) + QLatin1Char(')'));
}

BackendQuery& BackendQuery::order(const QString& column, bool ascending, bool nullsFirst)
{
    const QString term = column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc")) +
                         (nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast"));
    // A second order() extends the existing order pair instead of adding one: order(a, true,
    // false) then order(b, false, true) gives order=a.asc.nullslast,b.desc.nullsfirst.
    for (auto& p : m_params)
        if (p.first == QLatin1String("order")) {
            p.second += QLatin1Char(',') + term;
            return *this;
        }
    m_params.append({QStringLiteral("order"), term});
    return *this;
}

BackendQuery& BackendQuery::limit(int count)
{
    m_params.append({QStringLiteral("limit"), QString::number(count)});
    return *this;
}

BackendQuery& BackendQuery::single()
{
    m_single = true;
    return *this;
}

BackendQuery& BackendQuery::returning(Returning returning)
{
    m_returning = returning;
    return *this;
}

QString BackendQuery::queryString() const
{
    QStringList parts;
    // A select column list is sent for every select, defaulting to *, and for a write only when it
    // returns representation and columns were named.
    const bool wantsRows = m_method == Method::Select || m_returning == Returning::Representation;
    if (wantsRows && (m_method == Method::Select || !m_columns.isEmpty()))
        parts << QStringLiteral("select=") + encode(m_columns.isEmpty() ? QStringLiteral("*") : m_columns);
    if (m_method == Method::Upsert && !m_onConflict.isEmpty())
        parts << QStringLiteral("on_conflict=") + encode(m_onConflict);
    for (const auto& [key, value] : m_params)
        parts << encode(key) + QLatin1Char('=') + encode(value);
    // Pairs keep the order they were added in, e.g. select("id").eq("x","1").limit(5) gives
    // select=id&x=eq.1&limit=5.
    return parts.join(QLatin1Char('&'));
}

QCoro::Task<Json> BackendQuery::execute() const
{
    // The query is passed by value, so the running request keeps its own copy even if this builder
    // changes or is destroyed; m_client must still be alive.
    return m_client->executeQuery(*this);
}

} // namespace tarrow
