/*
 * Sends one HTTP/1.1 POST over a plain TCP or TLS socket, reads the answer with an incremental
 * parser, and keeps the socket for later when the answer allows it. post builds the whole request
 * once, takes the kept socket if it matches the origin and is idle, and otherwise opens a new one.
 * An Exchange shared by all signal handlers holds the parser, the reply, an inactivity timer and a
 * promise that the coroutine awaits. Each handler checks Exchange::finished first, and finish
 * disconnects them all, so the first outcome wins. If a reused socket fails before any answer byte
 * arrives, the request is tried once more on a fresh connection.
 */
#include "pipeline/UploadClient.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <vector>

namespace tarrow {

namespace {

// Destroys sockets and timers through deleteLater, so one is never destroyed inside a signal
// handler of its own that may still be running.
struct LaterDeleter
{
    void operator()(QObject* o) const
    {
        if (o) o->deleteLater();
    }
};
using SocketPtr = std::unique_ptr<QTcpSocket, LaterDeleter>;

// Only "https", in any letter case, selects TLS and default port 443; every other scheme gets a
// plain socket and port 80.
bool isTls(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// A transport failure as the user is told it, in the sentences the other failure toasts use; the
// socket's own English text is for the log.
const QString kConnectionLost = QStringLiteral("The network connection was lost.");
const QString kTimedOut = QStringLiteral("The request timed out.");
const QString kUnreadable =
    QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");

// Any error not listed here, including a remote close, is shown to the user as a lost connection.
QString describeSocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Could not connect to the server.");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case QAbstractSocket::SocketTimeoutError:
        return kTimedOut;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QStringLiteral("A TLS error caused the secure connection to fail.");
    default:
        return kConnectionLost;
    }
}

QString originOf(const QUrl& url)
{
    return url.scheme().toLower() + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(isTls(url) ? 443 : 80));
}

// An empty path becomes "/" and an IPv6 literal host gets brackets. The port is written only when
// it differs from the scheme's default: https on 8443 gives "Host: h:8443", while https on 443
// gives "Host: h". Content-Length and keep-alive always follow the caller's headers.
QByteArray requestHead(const QUrl& url, const QList<std::pair<QByteArray, QByteArray>>& headers,
                       qsizetype length)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const int defaultPort = isTls(url) ? 443 : 80;
    if (url.port(defaultPort) != defaultPort) host += ':' + QByteArray::number(url.port());
    QByteArray head = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: keep-alive\r\n\r\n";
    return head;
}

// An HTTP/1.1 answer read as it arrives: the head, then a body framed by its length, by chunks or by
// the end of the connection.
class ResponseParser
{
public:
    // more: further bytes are needed; done: status and body (or tooLarge) are final; failed: error
    // says why.
    enum class State { more, done, failed };

    explicit ResponseParser(qint64 maxBody) : m_max(maxBody) {}

    // Appends to the buffer and parses as far as the bytes allow. The head is read once; after
    // that, each call only advances the body.
    State feed(const QByteArray& bytes)
    {
        m_in += bytes;
        if (!m_headRead) {
            const State head = readHead();
            if (head != State::done) return head;
        }
        return readBody();
    }

    // The peer closed the connection.
    State closed()
    {
        // Only a body framed by the end of the connection is complete at close. A close during the
        // head, before a Content-Length body is whole, or inside the chunks fails.
        if (m_headRead && m_untilClose) {
            body = std::move(m_in);
            return State::done;
        }
        error = QStringLiteral("Connection closed before the whole answer arrived");
        return State::failed;
    }

    int status = 0;
    QByteArray body;
    bool tooLarge = false;
    bool keepAlive = false;
    QString error;

private:
    // Loops so that interim 1xx heads are consumed and the following head is parsed from the same
    // buffer. An unterminated head over 64 KiB fails instead of growing without bound.
    State readHead()
    {
        for (;;) {
            const qsizetype end = m_in.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_in.size() > 64 * 1024) return fail(QStringLiteral("The answer's head is too large"));
                return State::more;
            }
            const QList<QByteArray> lines = m_in.left(end).split('\n');
            // Drops the head and its blank line, so m_in starts at the first body byte.
            m_in.remove(0, end + 4);
            const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
            if (statusLine.size() < 2 || !statusLine[0].startsWith("HTTP/"))
                return fail(QStringLiteral("The answer is not HTTP"));
            bool ok = false;
            status = statusLine[1].toInt(&ok);
            if (!ok || status < 100 || status > 999) return fail(QStringLiteral("The answer is not HTTP"));
            // An interim answer (100 Continue) is followed by the real one.
            if (status < 200) continue;
            // HTTP/1.1 keeps the connection by default and HTTP/1.0 does not. A Connection header
            // can override either; if it names both close and keep-alive, keep-alive wins.
            const bool http10 = statusLine[0] == "HTTP/1.0";
            keepAlive = !http10;
            bool chunked = false;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon < 0) continue;
                const QByteArray name = lines[i].left(colon).trimmed().toLower();
                const QByteArray value = lines[i].mid(colon + 1).trimmed().toLower();
                if (name == "content-length") {
                    m_length = value.toLongLong(&ok);
                    if (!ok || m_length < 0)
                        return fail(QStringLiteral("The answer's length is not a number"));
                } else if (name == "transfer-encoding") {
                    chunked = value.contains("chunked");
                } else if (name == "connection") {
                    if (value.contains("close")) keepAlive = false;
                    if (value.contains("keep-alive")) keepAlive = true;
                }
            }
            // Framing follows this precedence: 204 and 304 have no body whatever the headers say;
            // chunked overrides Content-Length; with neither, the body runs to the close, which
            // rules out reuse.
            if (status == 204 || status == 304) {
                m_length = 0;
            } else if (chunked) {
                m_length = -1;
                m_chunked = true;
            } else if (m_length < 0) {
                m_untilClose = true;
                keepAlive = false;
            }
            m_headRead = true;
            // A declared length over the limit is cut off at once without reading the body. The
            // caller gets the status with an empty body and tooLarge set, not a failure.
            if (m_length > m_max) return cutOff();
            return State::done;
        }
    }

    State readBody()
    {
        // A fixed-length body waits until all its bytes are here.
        if (m_length >= 0) {
            if (m_in.size() < m_length) return State::more;
            // Bytes after the answer belong to nothing that was asked: the connection is not kept.
            if (m_in.size() > m_length) keepAlive = false;
            body = m_in.left(m_length);
            return State::done;
        }
        // A body that ends at the close is only checked against the limit here; closed() delivers
        // it.
        if (m_untilClose) return m_in.size() > m_max ? cutOff() : State::more;
        // m_pos marks the next chunk-size line, so chunks already copied are not parsed again on
        // later feeds. Example "5\r\nhello\r\n0\r\n\r\n": the size line ends at 1, body becomes
        // "hello", and m_pos = 1+2+5+2 = 10. The "0" line then ends at 11, the next two bytes are
        // CRLF, and the answer is done.
        for (;;) {
            const qsizetype lineEnd = m_in.indexOf("\r\n", m_pos);
            if (lineEnd < 0) return State::more;
            QByteArray sizeText = m_in.mid(m_pos, lineEnd - m_pos);
            // Chunk extensions after ';' are ignored, and the size is read as hexadecimal.
            if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
                sizeText.truncate(semicolon);
            bool ok = false;
            const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) return fail(QStringLiteral("The answer's chunks are malformed"));
            if (size == 0) {
                // The last chunk, then trailers up to an empty line.
                if (m_in.mid(lineEnd + 2, 2) == "\r\n") return State::done;
                // With trailers present, the parser waits for the blank line that ends them; their
                // contents are not read.
                if (m_in.indexOf("\r\n\r\n", lineEnd) < 0) return State::more;
                return State::done;
            }
            // The limit is checked against the announced chunk size, before that chunk's bytes
            // arrive.
            if (body.size() + size > m_max) return cutOff();
            // The chunk's data and its closing CRLF must both be buffered before anything is
            // copied.
            if (m_in.size() < lineEnd + 2 + size + 2) return State::more;
            body += m_in.mid(lineEnd + 2, size);
            m_pos = lineEnd + 2 + size + 2;
        }
    }

    State fail(QString why)
    {
        error = std::move(why);
        return State::failed;
    }

    // An oversize answer counts as finished, not failed. The connection is not kept, because
    // unread bytes may remain on it.
    State cutOff()
    {
        tooLarge = true;
        keepAlive = false;
        body.clear();
        return State::done;
    }

    qint64 m_max;
    QByteArray m_in;
    bool m_headRead = false;
    // -1 means no declared length: the body is chunked or runs until the close.
    qint64 m_length = -1;
    bool m_chunked = false;
    bool m_untilClose = false;
    // Offset in m_in of the next chunk-size line.
    qsizetype m_pos = 0;
};

// One request on one connection.
struct Exchange
{
    // Held by shared_ptr in every handler, so it lives as long as any connected signal can still
    // fire.
    explicit Exchange(qint64 maxBody) : parser(maxBody) {}

    // Calling this twice does nothing. Handlers are disconnected and the timer stopped before the
    // promise completes, so no later socket signal can change the reply the coroutine reads.
    void finish()
    {
        if (finished) return;
        finished = true;
        for (const auto& c : connections)
            QObject::disconnect(c);
        connections.clear();
        if (timer) timer->stop();
        promise.finish();
    }

    ResponseParser parser;
    UploadClient::Reply reply;
    // Decides the retry below: a failure after any answer byte is never retried.
    bool answered = false; // some byte of an answer arrived
    // Copied from the parser when an answer is done; decides whether the socket goes back into
    // m_kept.
    bool keep = false;
    bool finished = false;
    std::vector<QMetaObject::Connection> connections;
    std::unique_ptr<QTimer, LaterDeleter> timer;
    QPromise<void> promise;
};

} // namespace

// Holds at most one idle connection, tagged with the origin it was opened to.
struct UploadClient::Kept
{
    QString origin;
    SocketPtr socket;
};

UploadClient::UploadClient() = default;

UploadClient::~UploadClient() = default;

void UploadClient::disconnect()
{
    // Destroying Kept releases its socket through deleteLater.
    m_kept.reset();
}

QCoro::Task<UploadClient::Reply> UploadClient::post(QUrl url,
                                                    QList<std::pair<QByteArray, QByteArray>> headers,
                                                    QByteArray body, CancelToken cancel,
                                                    int transferTimeoutMs)
{
    const QString origin = originOf(url);
    // One buffer: the kernel gets the whole request in one write.
    const QByteArray request = requestHead(url, headers, body.size()) + body;
    // Frees the caller's copy; from here on only request holds the bytes, including across a
    // retry.
    body = QByteArray();
    // Runs at most twice: a retry happens only on attempt 0.
    for (int attempt = 0;; ++attempt) {
        SocketPtr socket;
        bool reused = false;
        // Reuse needs the same origin, a live connection and no unread bytes; leftover bytes would
        // be misread as the start of this answer.
        if (m_kept && m_kept->origin == origin && m_kept->socket &&
            m_kept->socket->state() == QAbstractSocket::ConnectedState &&
            m_kept->socket->bytesAvailable() == 0) {
            socket = std::move(m_kept->socket);
            reused = true;
        }
        // m_kept is emptied either way; a socket not taken is released here.
        m_kept.reset();
        if (!socket) socket.reset(isTls(url) ? new QSslSocket : new QTcpSocket);
        QTcpSocket* raw = socket.get();

        auto run = std::make_shared<Exchange>(m_maxReplyBytes);
        QFuture<void> finished = run->promise.future();
        // The future stays pending until Exchange::finish completes the promise.
        run->promise.start();
        run->timer.reset(new QTimer);
        run->timer->setSingleShot(true);
        // This is an inactivity bound, not a total one. It restarts when connecting starts, after
        // sending, and on every bytesWritten and readyRead.
        run->timer->setInterval(transferTimeoutMs);

        // Records the error, using "Network error" when the socket gave no text, then finishes and
        // aborts the socket, so a failed socket is never kept.
        auto fail = [run, raw](const QString& error, const QString& description) {
            if (run->finished) return;
            run->reply.error = error.isEmpty() ? QStringLiteral("Network error") : error;
            run->reply.description = description;
            run->finish();
            raw->abort();
        };
        // Asks for a send buffer of the request size plus 64 KiB, capped at 8 MiB. A 1 MiB request
        // asks for 1 MiB + 64 KiB, so the single write can complete without waiting for the peer
        // to read.
        auto send = [run, raw, size = request.size(), &request] {
            if (run->finished) return;
            // Disables Nagle's algorithm.
            raw->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            // Room for the whole request, so the write does not wait for the peer to read.
            raw->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption,
                                 int(std::min<qsizetype>(size + 64 * 1024, 8 * 1024 * 1024)));
            raw->write(request);
            raw->flush();
            run->timer->start();
        };
        auto& c = run->connections;
        c.push_back(QObject::connect(run->timer.get(), &QTimer::timeout, raw,
                                     [fail] { fail(QStringLiteral("Operation timed out"), kTimedOut); }));
        c.push_back(QObject::connect(raw, &QIODevice::bytesWritten, raw, [run] { run->timer->start(); }));
        // Each arrival restarts the timer and feeds the parser. When the answer is done, the reply
        // takes status, body and tooLarge. The socket is aborted unless the answer allows
        // keep-alive, in which case it stays open for m_kept.
        c.push_back(QObject::connect(raw, &QIODevice::readyRead, raw, [run, raw, fail] {
            if (run->finished) return;
            run->timer->start();
            const QByteArray bytes = raw->readAll();
            if (!bytes.isEmpty()) run->answered = true;
            switch (run->parser.feed(bytes)) {
            case ResponseParser::State::more:
                return;
            case ResponseParser::State::failed:
                fail(run->parser.error, kUnreadable);
                return;
            case ResponseParser::State::done:
                run->reply.status = run->parser.status;
                run->reply.body = std::move(run->parser.body);
                run->reply.tooLarge = run->parser.tooLarge;
                run->keep = run->parser.keepAlive;
                run->finish();
                if (!run->keep) raw->abort();
                return;
            }
        }));
        // Shared by the disconnected signal and by RemoteHostClosedError, so bytes that came with
        // the close can still finish a body framed by the close.
        auto ended = [run, raw, fail] {
            if (run->finished) return;
            if (raw->bytesAvailable() > 0) {
                // What came with the close still counts.
                Q_EMIT raw->readyRead();
                // The re-emitted readyRead may already have completed or failed the exchange.
                if (run->finished) return;
            }
            if (run->parser.closed() == ResponseParser::State::done) {
                run->reply.status = run->parser.status;
                run->reply.body = std::move(run->parser.body);
                run->finish();
                return;
            }
            // When the socket reports no error of its own, the parser's reason goes to the log and
            // the user is told the connection was lost.
            if (raw->error() == QAbstractSocket::UnknownSocketError)
                fail(run->parser.error, kConnectionLost);
            else
                fail(raw->errorString(), describeSocketError(raw->error()));
        };
        c.push_back(QObject::connect(raw, &QAbstractSocket::disconnected, raw, ended));
        c.push_back(QObject::connect(raw, &QAbstractSocket::errorOccurred, raw,
                                     [ended, fail, raw](QAbstractSocket::SocketError error) {
                                         // A remote close may legitimately end a body, so it takes
                                         // the normal end path; any other socket error fails at
                                         // once.
                                         if (error == QAbstractSocket::RemoteHostClosedError)
                                             ended();
                                         else
                                             fail(raw->errorString(), describeSocketError(error));
                                     }));
        // A default token has no state, so nothing is connected for it.
        if (cancel.state())
            c.push_back(QObject::connect(cancel.state(), &CancellationState::cancelled, raw, [fail] {
                fail(QStringLiteral("Operation canceled"), QStringLiteral("Operation canceled"));
            }));

        // A token already cancelled fails before any connection is attempted.
        if (cancel.isCancelled()) {
            fail(QStringLiteral("Operation canceled"), QStringLiteral("Operation canceled"));
        } else if (reused) {
            send();
        } else if (auto* tls = qobject_cast<QSslSocket*>(raw)) {
            c.push_back(QObject::connect(tls, &QSslSocket::encrypted, tls, send));
            run->timer->start();
            tls->connectToHostEncrypted(url.host(), quint16(url.port(443)));
        } else {
            c.push_back(QObject::connect(raw, &QAbstractSocket::connected, raw, send));
            run->timer->start();
            raw->connectToHost(url.host(), quint16(url.port(80)));
        }
        // Suspends until Exchange::finish completes the promise.
        co_await finished;

        // A kept connection that the server had closed while idle: once more on a new one.
        if (reused && attempt == 0 && !run->reply.error.isEmpty() && !run->answered && !cancel.isCancelled())
            continue;
        // Only an answer that allowed keep-alive stores its socket. Any other socket, already
        // aborted, is released when it goes out of scope.
        if (run->keep) m_kept = std::make_unique<Kept>(Kept{origin, std::move(socket)});
        co_return std::move(run->reply);
    }
}

} // namespace tarrow
