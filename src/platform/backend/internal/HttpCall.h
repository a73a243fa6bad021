#pragma once

#include "platform/backend/BackendError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>

class QNetworkAccessManager;

namespace tarrow::backend {

// A reply that arrived with an HTTP status (any status).
struct HttpResult
{
    int status = 0;
    QByteArray body;
    bool ok() const { return status >= 200 && status < 300; }
};

struct HttpCall
{
    QByteArray verb; // "GET", "POST", "PATCH", "PUT", "DELETE"
    QUrl url;
    QString path; // for errors: the URL path without query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body; // sent when non-empty or the verb carries a body
    int timeoutMs = 60000;
};

// Sends the call; throws BackendError (network, timeout) when no complete HTTP reply arrived.
QCoro::Task<HttpResult> send(QNetworkAccessManager& nam, HttpCall call);

// The error for a non-2xx reply: the server's short code when it has one, a fixed message for it.
// Nothing of the body beyond that code is kept.
BackendError mapError(const QString& path, int status, const QByteArray& body);

} // namespace tarrow::backend
