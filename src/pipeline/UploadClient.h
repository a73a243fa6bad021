#pragma once

#include "account/Cancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <utility>

class QTcpSocket;

namespace tarrow {

// HTTP/1.1 POST of a body that is whole before the request starts (the speech upload). The request
// line, headers and body leave in one write on a socket without Nagle's algorithm, so nothing waits
// for the peer's delayed acknowledgement between the headers and the body or between pieces of the
// body, as it does through QNetworkAccessManager. The connection is kept for the next request to
// the same origin; one that the server closed while idle is replaced and the request sent once more.
// "http" and "https"; no redirects, no proxy of its own (the application's proxy applies). Main
// thread.
class UploadClient
{
public:
    struct Reply
    {
        int status = 0;        // 0: no HTTP answer, see error
        QByteArray body;       // decoded from chunks when sent in chunks
        bool tooLarge = false; // the answer passed maxReplyBytes and was cut off
        QString error;         // the socket's own text, for the log; empty once an answer came
        QString description;   // the same failure as the user is told it
    };

    UploadClient();
    ~UploadClient();
    UploadClient(const UploadClient&) = delete;
    UploadClient& operator=(const UploadClient&) = delete;

    static constexpr int kDefaultTransferTimeoutMs = 60000;

    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }

    // headers: besides Host, Content-Length and Connection, which are set here. No progress in
    // either direction for transferTimeoutMs ends this request with an error; each request keeps its
    // own bound, also while another runs. A cancelled token aborts the request (the reply then
    // carries an error).
    QCoro::Task<Reply> post(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, QByteArray body,
                            CancelToken cancel = {}, int transferTimeoutMs = kDefaultTransferTimeoutMs);

    // Drops the kept connection.
    void disconnect();

private:
    struct Kept;
    std::unique_ptr<Kept> m_kept;
    qint64 m_maxReplyBytes = 8 * 1024 * 1024;
};

} // namespace tarrow
