#pragma once

#include "account/Cancellation.h"
#include "platform/foundation/Errors.h"
#include "platform/foundation/Json.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tarrow {

// JSON requests to the product web API and the language-model middleware. Only 2xx replies that
// decode into the envelope succeed; every failure is reported to the crash reporter (path, status
// and mapped error only) and thrown as a NetworkError.
class AuthHelpers
{
public:
    using Headers = QList<QPair<QString, QString>>;

    // post: POST when true, else GET. Envelope needs a static fromJson(const Json&) that throws on
    // a reply it cannot read. A cancelled token aborts the request (CancellationError).
    template <typename Envelope>
    static QCoro::Task<Envelope> makeRequest(QUrl url, bool post, Headers headers, std::optional<Json> body,
                                             CancelToken cancel = {})
    {
        std::optional<Envelope> envelope;
        std::function<void(const Json&)> decode = [&envelope](const Json& reply) {
            envelope = Envelope::fromJson(reply);
        };
        co_await perform(std::move(url), post, std::move(headers), std::move(body), decode, cancel);
        co_return std::move(*envelope);
    }

    // The mapping of a failed reply: 401/403 are authError, others serverError with the first
    // string under "error", "message" or "detail", else "Request failed".
    static NetworkError errorForReply(int status, const QByteArray& body);

    // Requests go through this manager (one per process, used on the main thread). A request with
    // no data moving for defaultTransferTimeoutMs fails as networkFailed.
    static constexpr int defaultTransferTimeoutMs = 60000;
    // Larger replies fail as decodingFailed.
    static constexpr qint64 maxReplyBytes = 8 * 1024 * 1024;
    static QNetworkAccessManager& network();

private:
    static QCoro::Task<> perform(QUrl url, bool post, Headers headers, std::optional<Json> body,
                                 std::function<void(const Json&)> decode, CancelToken cancel = {});
};

} // namespace tarrow
