// The session keeper against failures that must not end a session, and sign-outs that must stop it.
#include "BackendTestFixture.h"
#include "account/AuthHelpers.h"
#include "account/RequestBodies.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {
class SessionKeeperTest : public BackendTest
{
protected:
    // The token endpoint also serves password sign-in, so only requests with grant_type
    // refresh_token are counted.
    int refreshRequests()
    {
        int n = 0;
        for (const auto& e : standin.requestsTo(QStringLiteral("/auth/v1/token")))
            if (e["query"]["grant_type"] == "refresh_token") ++n;
        return n;
    }
};
} // namespace

TEST_F(SessionKeeperTest, RateLimitedOrFailingRefreshKeepsTheSessionForTheNextInterval)
{
    startAliceSession();
    for (const int status : {429, 500}) {
        auto f = fault(QStringLiteral("/auth/v1/token"), QStringLiteral("POST"), status);
        standin.setFault(f);
        const int before = refreshRequests();
        log.clear();
        // Advances 600 000 ms, ten minutes, to the next scheduled refresh.
        clock.advance(600'000);
        ASSERT_TRUE(pump([&] { return log.contains(QStringLiteral("Session refresh failed: ")); }, 1000))
            << status;
        EXPECT_EQ(refreshRequests() - before, 3) << "three attempts, then wait for the next interval";
        EXPECT_TRUE(backend->currentSession()) << status;
        // Clearing the fault lets the next round, and the final refresh, start from a working
        // server.
        standin.clearFaults();
    }
    clock.advance(600'000);
    // The "JWT token cached" line shows that a refresh succeeded once the server recovered.
    ASSERT_TRUE(pump([&] { return log.contains(QStringLiteral("JWT token cached")); }, 1000));
    EXPECT_EQ(expiredPosts, 0);
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(session->sessionStarted());
    EXPECT_TRUE(session->keeper().isLoopRunning());
}

TEST_F(SessionKeeperTest, ASignOutThatDoesNotEndTheAppSessionStillStopsTheKeeper)
{
    startAliceSession();
    // Signs out through the backend directly, without ending the app session.
    run(backend->signOut());
    EXPECT_FALSE(session->keeper().sessionStarted());
    clock.advance(2 * 600'000);
    // A never-true predicate with 1 ms steps just turns the event loop 20 times, so any refresh
    // still queued would have time to show.
    pump([] { return false; }, 1, 20);
    EXPECT_EQ(refreshRequests(), 0);
    EXPECT_EQ(expiredPosts, 0);
    EXPECT_TRUE(toasts.empty()) << "no \"Session Expired\" for a user who signed out";
}

TEST_F(SessionKeeperTest, CrashCapturesCarryNoEchoedCredentials)
{
    signIn();
    const QString token = backend->currentSession()->accessToken;
    const QUrl url = standin.baseUrl().resolved(QUrl(QStringLiteral("/llm/normal")));
    auto echo = fault(QStringLiteral("/llm/normal"), QStringLiteral("POST"), 500);
    // The fault's body echoes both the bearer token and the anon key, which the crash capture must
    // strip out.
    const QString echoed = QStringLiteral("bad request headers: Authorization: Bearer ") + token +
                           QStringLiteral(", apikey: ") + StandinProcess::anonKey();
    echo.body = Json{{"error", echoed.toStdString()}};
    standin.setFault(echo);
    auto attempt = [&]() -> QCoro::Task<> {
        try {
            const AuthHelpers::Headers headers{
                {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}};
            const Json body{{"transcript", "hi"}}; // named: see the co_await pitfalls of GCC 12
            co_await AuthHelpers::makeRequest<CloudflareStandardResponse>(reporter, url, true, headers, body);
        } catch (const NetworkError&) {
        }
    };
    run(attempt());
    const auto reported = reporter.errors();
    ASSERT_EQ(reported.size(), 1u);
    // The message keeps its text but has the secrets replaced by "<redacted>".
    EXPECT_TRUE(reported[0].message.startsWith(QStringLiteral("bad request headers:")));
    EXPECT_TRUE(reported[0].message.contains(QStringLiteral("<redacted>")));
    for (const QString& secret : QStringList{token, StandinProcess::anonKey()})
        EXPECT_FALSE(reported[0].message.contains(secret)) << reported[0].message.toStdString();
}
