/*
 * Keeps one running instance per user over a local socket. A later process connects and writes
 * each link on a connection of its own; the first process listens and turns each finished
 * connection into linkReceived or activationRequested. On the listening side, accept() admits only
 * peers of this user by kernel credentials and arms a per-connection timeout. readyRead cuts
 * oversized input early, and finish() runs when the peer closes, checking size, emptiness and
 * acceptable(). Per-socket state lives in the dynamic properties "dropped" and "finished", so the
 * timer, readyRead and finish() agree on whether a socket is already dealt with.
 */
#include "app/links/LinkHandOff.h"

#include "platform/foundation/Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarrow {

namespace {

// The peer's user, from the kernel (not from anything the peer says).
bool peerIsThisUser(const QLocalSocket& socket)
{
    // Zero-initialized, so a failed call leaves no stale uid to compare.
    struct ucred cred
    {
    };
    socklen_t length = sizeof cred;
    // SO_PEERCRED is Linux-specific. If the lookup fails, the peer counts as another user and is
    // dropped.
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) !=
        0)
        return false;
    // Compares against the effective uid, the same one defaultSocketPath() uses in the socket
    // name.
    return cred.uid == ::geteuid();
}

} // namespace

LinkHandOff::LinkHandOff(QString socketPath, QString scheme, QObject* parent)
    : QObject(parent), m_path(std::move(socketPath)), m_scheme(std::move(scheme))
{
}

LinkHandOff::~LinkHandOff() = default;

QString LinkHandOff::defaultSocketPath()
{
    // Qt hands out $XDG_RUNTIME_DIR, or makes a private folder when it is unset.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // An empty path switches off both sending and listening, since both return false at once on
    // it.
    if (folder.isEmpty()) return {};
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0) return {};
    // Only a folder of ours that nobody else can enter keeps the socket to this user.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0) return {};
    // For uid 1000 in /run/user/1000 this gives /run/user/1000/TarrowMac-1000.socket.
    return QStringLiteral("%1/TarrowMac-%2.socket").arg(folder).arg(::geteuid());
}

QStringList LinkHandOff::linksFromArguments(const QStringList& arguments)
{
    QStringList links;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!arguments[i].startsWith(u'-')) links << arguments[i];
    return links;
}

bool LinkHandOff::sendToRunningInstance(const QStringList& messages, int timeoutMs) const
{
    if (m_path.isEmpty()) return false;
    // An empty list becomes one empty message, which the listener reads as a request to show
    // itself.
    const QStringList toSend = messages.isEmpty() ? QStringList{QString()} : messages;
    for (const QString& message : toSend) {
        QLocalSocket socket;
        socket.connectToServer(m_path);
        // Stops at the first failure, so false can follow links already delivered on earlier
        // connections.
        if (!socket.waitForConnected(timeoutMs)) return false;
        socket.write(message.toUtf8());
        // A timed-out wait still counts as success when nothing is left unwritten.
        if (!socket.waitForBytesWritten(timeoutMs) && socket.bytesToWrite() > 0) return false;
        // Closing the connection is what ends the message: the listener only reads it on
        // readChannelFinished.
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    }
    return true;
}

bool LinkHandOff::listen()
{
    if (m_path.isEmpty()) return false;
    // Calling listen() again after success does nothing and reports true.
    if (m_server) return true;
    // Qt binds beside the name and renames into place, which would silently take the name from a
    // running instance: ask first. A socket file nobody answers on was left by a dead instance.
    if (QFileInfo::exists(m_path)) {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        // Anyone accepting within one second is taken as a live instance, and the socket file is
        // left alone.
        if (probe.waitForConnected(1000)) {
            probe.abort();
            return false;
        }
        // Nobody answered, so the file is a leftover and is removed to let listen() bind the name.
        QLocalServer::removeServer(m_path);
    }
    auto* server = new QLocalServer(this);
    // Restricts the socket file to this user. peerIsThisUser still checks each peer.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_path)) {
        tlog(QStringLiteral("[Links] Cannot listen for links: ") + server->errorString());
        // m_server stays null on failure, so listen() can be tried again.
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &LinkHandOff::accept);
    return true;
}

bool LinkHandOff::isListening() const
{
    return m_server && m_server->isListening();
}

void LinkHandOff::accept()
{
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Ties each socket's lifetime to its connection, whichever path below ends it.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            tlog(QStringLiteral("[Links] Dropped a hand-off from another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A child of the socket, so it is deleted with it and cannot fire afterwards.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] {
            tlog(QStringLiteral("[Links] Dropped a hand-off that did not finish in time"));
            // Marking it dropped stops finish() from emitting anything from this socket's bytes.
            socket->setProperty("dropped", true);
            socket->abort();
        });
        timer->start(readTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            if (socket->property("dropped").toBool()) {
                // Bytes arriving after a drop are read and discarded.
                socket->readAll();
                return;
            }
            // Checked on every readyRead, so a sender that keeps writing is cut off as soon as its
            // buffer exceeds maxMessageBytes, not at close.
            if (socket->bytesAvailable() > maxMessageBytes) {
                tlog(QStringLiteral("[Links] Dropped an oversized hand-off"));
                socket->setProperty("dropped", true);
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::readChannelFinished, this, [this, socket] { finish(socket); });
        // The peer may have written and closed before we got here.
        if (socket->state() != QLocalSocket::ConnectedState) finish(socket);
    }
}

void LinkHandOff::finish(QLocalSocket* socket)
{
    // Runs at most once per socket, and never for one already dropped.
    if (socket->property("dropped").toBool() || socket->property("finished").toBool()) return;
    socket->setProperty("finished", true);
    const QByteArray message = socket->readAll();
    socket->abort();
    socket->deleteLater();
    // Catches bytes that came after the last readyRead check: a 4097-byte message sent in one go
    // can reach here.
    if (message.size() > maxMessageBytes) {
        tlog(QStringLiteral("[Links] Dropped an oversized hand-off"));
        return;
    }
    // A connection closed with nothing written asks for activation, matching the empty message
    // sendToRunningInstance() sends for no links.
    if (message.isEmpty()) {
        Q_EMIT activationRequested();
        return;
    }
    if (!acceptable(message)) {
        tlog(QStringLiteral("[Links] Dropped a hand-off that is not one %1 link").arg(m_scheme));
        return;
    }
    // The bytes were already checked as valid UTF-8 in acceptable(), so this conversion loses
    // nothing.
    Q_EMIT linkReceived(QString::fromUtf8(message));
}

bool LinkHandOff::acceptable(const QByteArray& message) const
{
    // A stateful decoder is used because it reports invalid UTF-8 through hasError(), which plain
    // fromUtf8 does not.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(message);
    if (decoder.hasError()) return false;
    // Other_Control covers line breaks, tabs and every other C0 or C1 control character, so any of
    // them rejects the message.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return false;
    // The colon is required and case is ignored: with scheme "tarrow", "TARROW:x" passes but
    // "tarrowx:y" does not.
    return text.startsWith(m_scheme + u':', Qt::CaseInsensitive);
}

} // namespace tarrow
