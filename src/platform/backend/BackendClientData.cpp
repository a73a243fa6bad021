// Tables and remote procedures (/rest/v1) and edge functions (/functions/v1).
#include "platform/backend/BackendClient.h"

#include "platform/backend/internal/HttpCall.h"

#include <QRegularExpression>

namespace tarrow {

namespace {
// Names go into the URL path: only plain identifiers, so no name can reach another route.
void checkName(const QString& name, const QString& path, bool allowDash)
{
    // Table and procedure names take letters, digits and underscores, 1 to 63 characters; function
    // names may also hold dashes. So "my-fn" passes only for invokeFunction, and "a/b" or "" pass
    // nowhere.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,63}$"));
    static const QRegularExpression dashed(QStringLiteral("^[A-Za-z0-9_-]{1,63}$"));
    // The error carries status 0 and code invalidName, and no request is made.
    if (!(allowDash ? dashed : plain).match(name).hasMatch())
        throw BackendError(path, 0, QStringLiteral("invalidName"), QStringLiteral("Invalid name."));
}
} // namespace

BackendQuery BackendClient::from(const QString& table)
{
    // The query keeps this client's pointer, so the client must outlive it until execute().
    return BackendQuery(this, table);
}

QCoro::Task<Json> BackendClient::executeQuery(BackendQuery query)
{
    const QString path = QStringLiteral("/rest/v1/") + query.table();
    checkName(query.table(), QStringLiteral("/rest/v1"), false);
    using M = BackendQuery::Method;
    const char* verb = "GET";
    QStringList prefer;
    // Each method maps to an HTTP verb; an upsert is a POST whose Prefer header tells the server
    // how to resolve rows that clash on the conflict columns.
    switch (query.m_method) {
    case M::Select:
        break;
    case M::Insert:
        verb = "POST";
        break;
    case M::Update:
        verb = "PATCH";
        break;
    case M::Delete:
        verb = "DELETE";
        break;
    case M::Upsert:
        verb = "POST";
        prefer << (query.m_ignoreDuplicates ? QStringLiteral("resolution=ignore-duplicates")
                                            : QStringLiteral("resolution=merge-duplicates"));
        break;
    }
    // Every write states what to return, so an ignoring upsert with Representation sends
    // "resolution=ignore-duplicates,return=representation".
    const bool minimal = query.m_method != M::Select && query.m_returning == BackendQuery::Returning::Minimal;
    if (query.m_method != M::Select)
        prefer << (minimal ? QStringLiteral("return=minimal") : QStringLiteral("return=representation"));

    QList<QPair<QByteArray, QByteArray>> headers;
    if (!prefer.isEmpty())
        headers.append(qMakePair(QByteArray("Prefer"), prefer.join(QLatin1Char(',')).toLatin1()));
    // single() asks for one object instead of an array.
    if (query.m_single)
        headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/vnd.pgrst.object+json")));

    const auto token = co_await bearerToken();
    // Select and delete send no body, whatever m_body holds.
    const Json body = query.m_method == M::Select || query.m_method == M::Delete ? Json() : query.m_body;
    const QString queryText = query.queryString();
    const backend::HttpResult r = co_await call(verb, path, queryText, body, token, std::move(headers));
    if (!r.ok()) throw backend::mapError(path, r.status, r.body);
    // A minimal write or a blank reply yields null; otherwise a reply that is not JSON throws a
    // decoding error.
    if (minimal || r.body.trimmed().isEmpty()) co_return Json();
    auto parsed = json::tryDecode(r.body);
    if (!parsed) throw BackendError::decoding(path);
    co_return *parsed;
}

QCoro::Task<Json> BackendClient::rpc(QString name, Json params)
{
    checkName(name, QStringLiteral("/rest/v1/rpc"), false);
    // A null argument becomes an empty object, so the procedure always gets an object body.
    if (params.is_null()) params = Json::object();
    const QString path = QStringLiteral("/rest/v1/rpc/") + name;
    const auto token = co_await bearerToken();
    Json reply = co_await callJson("POST", path, QString(), std::move(params), token);
    co_return reply;
}

QCoro::Task<Json> BackendClient::invokeFunction(QString name, Json body)
{
    checkName(name, QStringLiteral("/functions/v1"), true);
    if (body.is_null()) body = Json::object();
    const QString path = QStringLiteral("/functions/v1/") + name;
    const auto token = co_await bearerToken();
    const backend::HttpResult r = co_await call("POST", path, QString(), std::move(body), token, {});
    if (!r.ok()) throw backend::mapError(path, r.status, r.body);
    if (r.body.isEmpty()) co_return Json();
    if (auto parsed = json::tryDecode(r.body)) co_return *parsed;
    // A non-JSON reply, such as plain text, comes back as a JSON string of its UTF-8 text.
    co_return Json(QString::fromUtf8(r.body));
}

} // namespace tarrow
