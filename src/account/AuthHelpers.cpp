#include "account/AuthHelpers.h"

#include "platform/telemetry/CrashReporter.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace tarrow {

namespace {
struct LaterDeleter
{
    void operator()(QObject* o) const { o->deleteLater(); }
};
} // namespace

QNetworkAccessManager& AuthHelpers::network()
{
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager();
        // Qt waits forever by default; a stalled service must not hold a dictation for good.
        m->setTransferTimeout(defaultTransferTimeoutMs);
        return m;
    }();
    return *manager;
}

NetworkError AuthHelpers::errorForReply(int status, const QByteArray& body)
{
    if (status == 401) return NetworkError::authError(QStringLiteral("Unauthorized. Please log in again."));
    if (status == 403)
        return NetworkError::authError(
            QStringLiteral("Forbidden. You don't have permission to access this resource."));
    if (auto parsed = json::tryDecode(body); parsed && parsed->is_object()) {
        for (const char* key : {"error", "message", "detail"}) {
            auto it = parsed->find(key);
            if (it != parsed->end() && it->is_string())
                return NetworkError::serverError(QString::fromStdString(it->get<std::string>()), status);
        }
    }
    return NetworkError::serverError(QStringLiteral("Request failed"), status);
}

QCoro::Task<> AuthHelpers::perform(CrashReporter& crashReporter, QUrl url, bool post, Headers headers,
                                   std::optional<Json> body, std::function<void(const Json&)> decode,
                                   CancelToken cancel)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());

    const QByteArray payload = body ? json::encode(*body) : QByteArray();
    if (cancel.isCancelled()) throw CancellationError();
    // Deleted later: the coroutine may end inside the reply's own finished signal (an abort).
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(post ? network().post(request, payload)
                                                            : network().get(request));
    // A reply far larger than any envelope is refused instead of being held in memory.
    bool oversize = false;
    {
        QNetworkReply* raw = reply.get();
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                         [raw, &oversize](qint64 received, qint64 total) {
                             if (oversize || (received <= maxReplyBytes && total <= maxReplyBytes)) return;
                             oversize = true;
                             QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
                         });
    }
    if (cancel.state()) {
        QNetworkReply* raw = reply.get();
        QObject::connect(cancel.state(), &CancellationState::cancelled, raw, [raw] {
            QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
        });
    }
    co_await qCoro(reply.get()).waitForFinished();
    if (cancel.isCancelled()) throw CancellationError();

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    const QByteArray replyBody = reply->readAll();

    std::optional<NetworkError> failure;
    // Qt's network-layer errors (below 100): a connection lost after the headers is a transport
    // failure too, not the server's answer.
    // A connection the server closes after announcing "Connection: close" can end the reply
    // without an error, short of the length its headers promised: that is a lost connection too.
    // (Qt drops the length of a body it decompresses, so only a plain body is measured.)
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool truncated = announced.isValid() && !reply->hasRawHeader("Content-Encoding") &&
                           replyBody.size() < announced.toLongLong();
    const bool transportError =
        (reply->error() != QNetworkReply::NoError && reply->error() < 100) || truncated;
    if (oversize) {
        failure = NetworkError::decodingFailed();
    } else if (status == 0 || transportError) {
        failure = NetworkError::networkFailed();
    } else if (status < 200 || status > 299) {
        failure = errorForReply(status, replyBody);
    } else {
        try {
            decode(json::decode(replyBody));
        } catch (const std::exception&) {
            failure = errorForReply(status, replyBody);
        }
    }
    if (!failure) co_return;
    crashReporter.captureError(
        {QStringLiteral("request"), url.path(), status, failure->localizedDescription()});
    throw *failure;
}

} // namespace tarrow
