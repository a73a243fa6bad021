#pragma once

#include "platform/foundation/Json.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tarrow {

class BackendClient;

// One request against a table under /rest/v1, built fluently and run with execute():
//   client.from("users").select("*").eq("id", id).limit(1).execute()
//   client.from("users").update({{"role", "x"}}).eq("id", id).execute()   // -> updated rows
//   client.from("sessions").upsert(row, "id").execute()
// Filter values are sent as PostgREST text ("eq.<value>"); in() quotes values that need it.
class BackendQuery
{
public:
    enum class Method { Select, Insert, Update, Upsert, Delete };
    enum class Returning { Representation, Minimal };

    BackendQuery(BackendClient* client, QString table);

    BackendQuery& select(const QString& columns = QStringLiteral("*"));
    BackendQuery& insert(Json rows);
    BackendQuery& update(Json values);
    // Merges on onConflict (comma-separated columns; the primary key when empty).
    BackendQuery& upsert(Json rows, const QString& onConflict = {}, bool ignoreDuplicates = false);
    BackendQuery& remove();

    BackendQuery& eq(const QString& column, const QString& value);
    BackendQuery& neq(const QString& column, const QString& value);
    BackendQuery& gt(const QString& column, const QString& value);
    BackendQuery& gte(const QString& column, const QString& value);
    BackendQuery& lt(const QString& column, const QString& value);
    BackendQuery& lte(const QString& column, const QString& value);
    BackendQuery& in(const QString& column, const QStringList& values);
    // value: "null", "true" or "false".
    BackendQuery& is(const QString& column, const QString& value);
    BackendQuery& order(const QString& column, bool ascending = true, bool nullsFirst = false);
    BackendQuery& limit(int count);
    // Asks for exactly one row: the reply is that object; none or several fail (406, "PGRST116").
    BackendQuery& single();
    // Writes ask for the affected rows back by default; Minimal gets an empty reply (null).
    BackendQuery& returning(Returning returning);

    // The reply body: an array of rows, one object after single(), or null for Minimal writes.
    // Throws BackendError.
    QCoro::Task<Json> execute() const;

    // For the client and tests: the encoded query string ("select=*&id=eq.X&limit=1").
    QString queryString() const;
    Method method() const { return m_method; }
    const QString& table() const { return m_table; }

private:
    friend class BackendClient;
    BackendQuery& filter(const QString& column, const char* op, const QString& value);

    BackendClient* m_client;
    QString m_table;
    Method m_method = Method::Select;
    Returning m_returning = Returning::Representation;
    QString m_columns;
    QList<QPair<QString, QString>> m_params; // decoded key, value; encoded when sent
    Json m_body;
    QString m_onConflict;
    bool m_ignoreDuplicates = false;
    bool m_single = false;
};

} // namespace tarrow
