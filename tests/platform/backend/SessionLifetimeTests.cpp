// How long a session lives on the client: which refresh failures end it, a sign-out that really
// revokes it on the server, and the OAuth callback check.
#include "BackendTestSupport.h"

#include <QCoroSignal>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace tarrow::test {
namespace {

using Json = nlohmann::ordered_json;

// A loopback relay in front of the stand-in that can lose one reply in transit: the request of the
// next refresh grant reaches the server (which rotates the token), and its answer never comes back
// while the connection stays open.
class ReplyLosingRelay : public QObject
{
public:
    explicit ReplyLosingRelay(int upstreamPort) : m_upstream(upstreamPort)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection())
                relay(client);
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    void loseNextRefreshReply() { m_loseNext = true; }
    int lostReplies() const { return m_lost; }

private:
    void relay(QTcpSocket* client)
    {
        auto* upstream = new QTcpSocket(client);
        auto swallowing = std::make_shared<bool>(false);
        upstream->connectToHost(QHostAddress::LocalHost, quint16(m_upstream));
        connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream, swallowing] {
            const QByteArray bytes = client->readAll();
            if (m_loseNext && bytes.contains("grant_type=refresh_token")) {
                m_loseNext = false;
                *swallowing = true;
                ++m_lost;
            }
            upstream->write(bytes);
        });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream, swallowing] {
            const QByteArray bytes = upstream->readAll();
            if (!*swallowing) client->write(bytes);
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(upstream, &QTcpSocket::disconnected, client, [client, swallowing] {
            if (!*swallowing) client->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    int m_upstream;
    bool m_loseNext = false;
    int m_lost = 0;
};

class SessionLifetimeTest : public BackendFixture
{
protected:
    // The status of the last reply of the server to path.
    int lastStatus(const QString& path)
    {
        const Json entries = standin.requestsTo(path);
        return entries.empty() ? -1 : entries.back()["status"].get<int>();
    }
};

TEST_F(SessionLifetimeTest, OnlyARefusedGrantEndsTheSessionOnRefresh)
{
    struct Case
    {
        const char* name;
        int status;
        Json body;
        bool drop;
    };
    const Case kept[] = {
        {"rate limited", 429,
         Json{{"code", 429}, {"error_code", "over_request_rate_limit"}, {"msg", "Too many"}}, false},
        {"server error", 500, Json{{"error", "Internal"}}, false},
        {"unavailable", 503, Json(), false},
        {"bad request without a grant refusal", 400, Json{{"error_code", "validation_failed"}}, false},
        {"connection dropped", 0, Json(), true},
    };
    signInAlice(*client);
    for (const auto& c : kept) {
        StandinProcess::Fault f;
        f.path = QStringLiteral("/auth/v1/token");
        f.status = c.status;
        f.body = c.body;
        f.drop = c.drop;
        standin.setFault(f);
        events.clear();
        expectBackendError(client->refreshSession());
        EXPECT_TRUE(client->currentSession()) << c.name;
        EXPECT_TRUE(lastStore->value()) << c.name;
        EXPECT_TRUE(events.isEmpty()) << c.name;
        standin.clearFaults();
        runTask(client->refreshSession()); // the kept refresh token still works later
        EXPECT_EQ(events, QStringList{QStringLiteral("TOKEN_REFRESHED+session")}) << c.name;
    }

    StandinProcess::Fault refused;
    refused.path = QStringLiteral("/auth/v1/token");
    refused.status = 400;
    refused.body = Json{{"error", "invalid_grant"}, {"error_description", "Invalid Refresh Token"}};
    standin.setFault(refused);
    events.clear();
    EXPECT_TRUE(expectBackendError(client->refreshSession()).isGrantRefused());
    EXPECT_FALSE(client->currentSession());
    EXPECT_EQ(events, QStringList{QStringLiteral("SIGNED_OUT")});
    EXPECT_TRUE(client->lastSignOutWasRefusal());
}

// The server rotated the token but its answer was lost. The server takes the spent token again only
// for 10 s, so the refresh must be retried within that: a retry at the caller's own pace (the
// keeper's 2 s after a failed attempt) would be refused as a reuse and sign the user out.
TEST_F(SessionLifetimeTest, ARefreshWhoseReplyIsLostKeepsTheSession)
{
    ReplyLosingRelay relay(standin.port());
    BackendConfig config;
    config.baseUrl = relay.url();
    config.anonKey = StandinProcess::anonKey();
    BackendClient c(config, std::make_unique<MemorySessionStore>(), systemClock); // the app's time-out
    QStringList seen;
    QObject::connect(&c, &BackendClient::authStateChanged,
                     [&](AuthChangeEvent e, const auto&) { seen << authChangeEventName(e); });
    const AuthSession before = signInAlice(c);

    relay.loseNextRefreshReply();
    // As the keeper does: when the refresh fails, once more 2 s later.
    auto refreshAsTheKeeper = [](BackendClient& client) -> QCoro::Task<bool> {
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                co_await client.refreshSession();
                co_return true;
            } catch (const BackendError&) {
            }
            if (attempt > 0) break;
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(2000);
            co_await qCoro(&pause, &QTimer::timeout);
        }
        co_return false;
    };
    EXPECT_TRUE(runTask(refreshAsTheKeeper(c)));
    EXPECT_EQ(relay.lostReplies(), 1);
    ASSERT_TRUE(c.currentSession());
    EXPECT_NE(c.currentSession()->accessToken, before.accessToken);
    EXPECT_FALSE(seen.contains(QStringLiteral("SIGNED_OUT"))) << seen.join(' ').toStdString();
    // The session is alive on the server: its next refresh works as well.
    runTask(c.refreshSession());
    EXPECT_EQ(seen.count(QStringLiteral("TOKEN_REFRESHED")), 2);
}

TEST_F(SessionLifetimeTest, SignOutWithAnExpiredAccessTokenRevokesTheSessionOnTheServer)
{
    // Expired by both clocks (the client refreshes before it signs out), or only by the server's
    // (the logout is refused, the client refreshes and tries once more).
    for (const bool clientKnows : {true, false}) {
        standin.reset();
        VirtualClock clock(QDateTime::currentDateTimeUtc());
        BackendConfig config;
        config.baseUrl = standin.baseUrl();
        config.anonKey = StandinProcess::anonKey();
        BackendClient c(config, std::make_unique<MemorySessionStore>(), clock);
        QStringList seen;
        QObject::connect(&c, &BackendClient::authStateChanged,
                         [&](AuthChangeEvent e, const auto&) { seen << authChangeEventName(e); });
        const AuthSession s = signInAlice(c);
        standin.advanceClock(s.expiresIn + 60);
        if (clientKnows) clock.advance((qint64(s.expiresIn) + 60) * 1000);

        runTask(c.signOut());
        EXPECT_FALSE(c.currentSession()) << clientKnows;
        EXPECT_EQ(seen.back(), QStringLiteral("SIGNED_OUT")) << clientKnows;
        EXPECT_EQ(seen.count(QStringLiteral("SIGNED_OUT")), 1) << clientKnows;
        EXPECT_FALSE(c.lastSignOutWasRefusal());
        EXPECT_EQ(lastStatus(QStringLiteral("/auth/v1/logout")), 204) << clientKnows;
        // Nothing of the session works on the server any more, not even the first refresh token.
        EXPECT_EQ(expectBackendError(client->refreshSession(s.refreshToken)).status(), 400) << clientKnows;
    }
}

TEST_F(SessionLifetimeTest, OAuthCallbackMustCarryExactlyThePendingState)
{
    const QUrl redirect(QStringLiteral("https://tarrow.example/success-open-app"));
    for (const QString& state : {QString(), QStringLiteral("other-state")}) {
        client->signInWithOAuthUrl(QStringLiteral("google"), redirect);
        standin.clearLog();
        EXPECT_EQ(
            expectBackendError(client->exchangeCodeForSession(QStringLiteral("a-valid-looking-code"), state))
                .code(),
            QStringLiteral("stateMismatch"))
            << state.toStdString();
        EXPECT_FALSE(client->hasPendingOAuth()) << "the attempt is used up";
        EXPECT_TRUE(standin.requestLog().empty()) << "no code goes to the server";
    }
}

} // namespace
} // namespace tarrow::test
