// A request whose kept-alive connection the server closes before any reply (a server evicting
// idle connections under a flood) is sent again on a new connection, and reaches the server once.
#include "BackendTestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace tarrow::test {
namespace {

using Json = nlohmann::ordered_json;

// A loopback relay in front of the stand-in that, when asked, closes a connection that already
// carried a request as the next one arrives on it, without passing that request on.
class EvictingRelay : public QObject
{
public:
    explicit EvictingRelay(int upstreamPort) : m_upstream(upstreamPort)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection())
                relay(client);
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    void evictOnNextReuse() { m_armed = true; }
    int evicted() const { return m_evicted; }

private:
    void relay(QTcpSocket* client)
    {
        auto* upstream = new QTcpSocket(client);
        auto carried = std::make_shared<bool>(false);
        upstream->connectToHost(QHostAddress::LocalHost, quint16(m_upstream));
        connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream, carried] {
            if (m_armed && *carried) {
                m_armed = false;
                ++m_evicted;
                client->abort(); // the request unread: the client sees the connection reset
                return;
            }
            *carried = true;
            upstream->write(client->readAll());
        });
        connect(upstream, &QTcpSocket::readyRead, client,
                [client, upstream] { client->write(upstream->readAll()); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    }

    QTcpServer m_server;
    int m_upstream;
    bool m_armed = false;
    int m_evicted = 0;
};

class ConnectionResendTest : public BackendFixture
{
};

TEST_F(ConnectionResendTest, ARequestOnAnEvictedConnectionIsSentAgain)
{
    EvictingRelay relay(standin.port());
    BackendConfig config;
    config.baseUrl = relay.url();
    config.anonKey = StandinProcess::anonKey();
    config.requestTimeoutMs = 10000;
    BackendClient viaRelay(config, std::make_unique<MemorySessionStore>(), systemClock);

    struct Case
    {
        const char* what;
        std::function<QCoro::Task<Json>()> send;
        QString path;
    };
    const Case cases[] = {
        {"a GET", [&] { return viaRelay.from(QStringLiteral("app_versions")).select().execute(); },
         QStringLiteral("/rest/v1/app_versions")},
        {"a POST",
         [&] {
             return viaRelay.rpc(QStringLiteral("check_workos_organization"),
                                 Json{{"email", "x@archers.example"}});
         },
         QStringLiteral("/rest/v1/rpc/check_workos_organization")},
    };
    for (const Case& c : cases) {
        runTask(
            viaRelay.from(QStringLiteral("announcements")).select().execute()); // the kept-alive connection
        standin.clearLog();
        relay.evictOnNextReuse();
        const int before = relay.evicted();
        const Json reply = runTask(c.send());
        EXPECT_FALSE(reply.is_null()) << c.what;
        EXPECT_EQ(relay.evicted(), before + 1) << c.what;
        EXPECT_EQ(standin.requestsTo(c.path).size(), 1u) << c.what;
    }
}

} // namespace
} // namespace tarrow::test
