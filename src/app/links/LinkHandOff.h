#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace tarrow {

// One running instance per user. The first process listens on a user-only local socket in the
// private runtime folder; a later one hands its links over and exits.
//
// A message is one link (or nothing, which asks the first process to show itself), sent on its
// own connection and ended by closing it. Messages longer than maxMessageBytes, with line breaks
// or control characters, not valid UTF-8, of another scheme, from another user, or not finished
// within readTimeoutMs are dropped; none of them holds up the next connection.
class LinkHandOff : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype maxMessageBytes = 4096;
    static constexpr int readTimeoutMs = 2000;

    // socketPath: absolute; see defaultSocketPath().
    LinkHandOff(QString socketPath, QString scheme, QObject* parent = nullptr);
    ~LinkHandOff() override;

    // "<private runtime folder>/TarrowMac-<uid>.socket"; empty when there is no folder only this
    // user can reach.
    static QString defaultSocketPath();

    // Hands every message to a running instance. True when one took them all (the caller exits).
    bool sendToRunningInstance(const QStringList& messages, int timeoutMs = 3000) const;
    // Starts serving; a socket file left by a dead instance is removed first. False when another
    // instance answers there or the socket cannot be made.
    bool listen();
    bool isListening() const;

    // The links on a command line: arguments after the program that are not options.
    static QStringList linksFromArguments(const QStringList& arguments);

Q_SIGNALS:
    void linkReceived(const QString& link);
    void activationRequested();

private:
    void accept();
    void finish(QLocalSocket* socket);
    bool acceptable(const QByteArray& message) const;

    QString m_path;
    QString m_scheme;
    QLocalServer* m_server = nullptr;
};

} // namespace tarrow
