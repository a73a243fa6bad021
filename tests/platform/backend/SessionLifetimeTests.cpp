// How long a session lives on the client: which refresh failures end it, a sign-out that really
// revokes it on the server, and the OAuth callback check.
#include "BackendTestSupport.h"

#include <QUrlQuery>

namespace tarrow::test {
namespace {

using Json = nlohmann::ordered_json;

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
