/*
 * Tests the hand-off of links over a local socket. A Server fixture owns a temporary folder, a
 * LinkHandOff listening on a socket in it for the "tarrow" scheme, and records each linkReceived
 * link and each activationRequested. Peers connect with QLocalSocket, write one message and close.
 * The cases check which messages become links or activations, that junk is dropped, that a stalled
 * peer is cut off, that a second listener is refused and a stale socket file replaced, the default
 * socket path, and how links are picked out of arguments.
 */
#include "app/links/LinkHandOff.h"
#include "support/TestHelpers.h"

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tarrow;

namespace {

// Members are built in declaration order: dir exists before path is taken from it, and path before
// handOff is made on it.
struct Server
{
    QTemporaryDir dir;
    QString path = dir.filePath("links.socket");
    LinkHandOff handOff{path, QStringLiteral("tarrow")};
    QStringList links;
    int activations = 0;
    Server()
    {
        QObject::connect(&handOff, &LinkHandOff::linkReceived, [this](const QString& l) { links << l; });
        QObject::connect(&handOff, &LinkHandOff::activationRequested, [this] { ++activations; });
    }
};

// A peer that writes bytes and closes, without waiting for the server (which runs on this thread).
void sendRaw(const QString& path, const QByteArray& bytes)
{
    // The socket lives on the heap and deletes itself on disconnect. Its bytes go out only once
    // the event loop runs, which happens inside the test's waitUntil.
    auto* socket = new QLocalSocket;
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->connectToServer(path);
    socket->write(bytes);
    socket->disconnectFromServer();
}

} // namespace

TEST(LinkHandOff, DeliversOneLinkPerMessageAndAnEmptyOneActivates)
{
    Server s;
    ASSERT_TRUE(s.handOff.listen());
    sendRaw(s.path, "tarrow://login-callback?code=abc&ref=r");
    // An empty message carries no link and counts as an activation instead.
    sendRaw(s.path, "");
    sendRaw(s.path, "tarrow://reset-password?token=%C3%A9");
    // Three messages go out: two become links, in the order sent, and the empty one becomes the
    // single activation.
    ASSERT_TRUE(test::waitUntil([&] { return s.links.size() == 2 && s.activations == 1; }));
    EXPECT_EQ(s.links, (QStringList{"tarrow://login-callback?code=abc&ref=r",
                                    "tarrow://reset-password?token=%C3%A9"}));
}

TEST(LinkHandOff, DropsJunkAndKeepsServing)
{
    // Each entry should be dropped: a wrong scheme, a longer scheme name, no scheme, two links on
    // two lines, an embedded NUL (25 bytes, counting the NUL and the trailing x), a terminal
    // control sequence, invalid UTF-8, a link longer than maxMessageBytes, and a 1 MiB blob.
    const QByteArray junk[] = {
        "https://login-callback?code=abc",
        "tarrowx://login-callback",
        "login-callback",
        "tarrow://login-callback\ntarrow://reset-password",
        QByteArray("tarrow://login-callback\0x", 25),
        "tarrow://\x1b[2Jlogin-callback",
        "tarrow://login-callback?code=\xff\xfe",
        "tarrow://login-callback?code=" + QByteArray(LinkHandOff::maxMessageBytes, 'a'),
        QByteArray(1 << 20, 'x'),
    };
    Server s;
    ASSERT_TRUE(s.handOff.listen());
    for (const QByteArray& message : junk)
        sendRaw(s.path, message);
    sendRaw(s.path, "tarrow://login-callback?code=good");
    ASSERT_TRUE(test::waitUntil([&] { return !s.links.isEmpty(); }));
    // A further 200 ms lets any late delivery of junk show up before the result is checked.
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(s.links, QStringList{"tarrow://login-callback?code=good"});
    EXPECT_EQ(s.activations, 0);
}

// A peer that connects and never finishes must not hold up the next one, and is cut off later.
TEST(LinkHandOff, AStalledPeerDoesNotBlockOthersAndIsCutOff)
{
    Server s;
    ASSERT_TRUE(s.handOff.listen());
    QLocalSocket stalled;
    stalled.connectToServer(s.path);
    ASSERT_TRUE(stalled.waitForConnected(2000));
    // This is a partial link with no end of message. flush pushes it out so the server has it
    // pending.
    stalled.write("tarrow://login-callback?code=");
    stalled.flush();
    sendRaw(s.path, "tarrow://reset-password?token=t");
    ASSERT_TRUE(test::waitUntil([&] { return s.links.size() == 1; }));
    // The server must drop the stalled peer on its own, within readTimeoutMs plus 3000 ms of
    // slack.
    EXPECT_TRUE(test::waitUntil([&] { return stalled.state() == QLocalSocket::UnconnectedState; },
                                LinkHandOff::readTimeoutMs + 3000));
    EXPECT_EQ(s.links, QStringList{"tarrow://reset-password?token=t"});
}

TEST(LinkHandOff, ASecondServerYieldsAndAStaleSocketIsReplaced)
{
    Server s;
    ASSERT_TRUE(s.handOff.listen());
    // While the first server listens, a second one on the same path refuses to listen.
    LinkHandOff second(s.path, QStringLiteral("tarrow"));
    EXPECT_FALSE(second.listen());

    // A socket file nobody listens on, as a killed instance leaves it.
    QTemporaryDir dir;
    const QString stale = dir.filePath("stale.socket");
    // Binding creates the socket file. Closing without unlinking leaves the file behind with no
    // listener.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(stale);
    // The zero-initialised address supplies the terminating NUL, provided the path is shorter than
    // sun_path.
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(stale));
    LinkHandOff fresh(stale, QStringLiteral("tarrow"));
    // Sending to the dead socket fails within 500 ms. listen then takes over the leftover path.
    EXPECT_FALSE(fresh.sendToRunningInstance({"tarrow://login-callback"}, 500));
    EXPECT_TRUE(fresh.listen());
}

TEST(LinkHandOff, TheDefaultSocketLiesInThePrivateRuntimeFolder)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    // The temporary folder gets owner-only permissions, as a runtime folder has.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = LinkHandOff::defaultSocketPath();
    // The environment is restored before checking, so later tests see the original value.
    qputenv("XDG_RUNTIME_DIR", saved);
    // The socket name carries the effective user id, so each user gets their own socket.
    EXPECT_EQ(path, dir.filePath(QStringLiteral("TarrowMac-%1.socket").arg(::geteuid())));
}

TEST(LinkHandOff, LinksFromArgumentsSkipOptions)
{
    // argv[0] and options such as --verbose are skipped, and only the link is kept.
    EXPECT_EQ(
        LinkHandOff::linksFromArguments({"/bin/TarrowMac", "--verbose", "tarrow://login-callback?code=c"}),
        QStringList{"tarrow://login-callback?code=c"});
    // With no arguments after the program, the result is empty.
    EXPECT_TRUE(LinkHandOff::linksFromArguments({"/bin/TarrowMac"}).isEmpty());
}
