#include "BackendTestFixture.h"
#include "account/SupabaseSessionManager.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {
class AccessTokenTest : public BackendTest
{
protected:
    // Example: after one sign-in and one refresh the endpoint has seen 2 POSTs, and 2 − 1 gives 1
    // refresh.
    int refreshRequests()
    {
        return requestCount(QStringLiteral("/auth/v1/token"), QStringLiteral("POST")) - signInRequests;
    }
    // Counts how many token POSTs were sign-ins; a test that signs in again must raise it.
    int signInRequests = 1;
};
} // namespace

TEST_F(AccessTokenTest, SignInCachesTheTokenAndGetJwtAsksNothing)
{
    signIn();
    EXPECT_TRUE(log.contains(QStringLiteral("JWT token cached")));
    standin.clearLog();
    const QString token = run(session->getJWT());
    EXPECT_EQ(token, backend->currentSession()->accessToken);
    // The log was cleared after sign-in, so any request found here would have come from getJWT
    // itself.
    EXPECT_TRUE(standin.requestLog().empty()) << "a cached token needs no request";
}

TEST_F(AccessTokenTest, EmptyCacheReadsTheSessionAndCachesIt)
{
    signIn();
    session->clearJWTCache();
    EXPECT_TRUE(
        log.contains(QStringLiteral("JWT token cache cleared - will fetch fresh token on next call")));
    EXPECT_EQ(run(session->getJWT()), backend->currentSession()->accessToken);
    EXPECT_TRUE(log.contains(QStringLiteral("Fetching JWT token (no cache available)")));
    EXPECT_FALSE(log.contains(QStringLiteral("Retrying JWT fetch after error")));
    log.clear();
    run(session->getJWT());
    EXPECT_FALSE(log.contains(QStringLiteral("Fetching JWT token")));
}

TEST_F(AccessTokenTest, AfterSignOutGetJwtFailsWithTheExpiryToast)
{
    signIn();
    run(backend->signOut());
    EXPECT_TRUE(log.contains(QStringLiteral("JWT token cleared")));
    bool threw = false;
    // The error is caught inside the coroutine, at the co_await where getJWT's failure surfaces,
    // so the test can record it instead of ending.
    auto attempt = [&]() -> QCoro::Task<> {
        try {
            co_await session->getJWT();
        } catch (const Error&) {
            threw = true;
        }
    };
    run(attempt());
    EXPECT_TRUE(threw);
    EXPECT_TRUE(log.contains(QStringLiteral("Retrying JWT fetch after error")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Session invalid after refresh attempt - posting SessionExpired")));
    EXPECT_EQ(expiredPosts, 1);
    ASSERT_TRUE(pump([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts[0].title, QStringLiteral("Session Expired"));
    EXPECT_EQ(toasts[0].description, QStringLiteral("Please log in again to continue."));
    EXPECT_EQ(toasts[0].kind, ToastKind::error);
    EXPECT_DOUBLE_EQ(toasts[0].seconds, 5.0);
}

TEST_F(AccessTokenTest, KeeperRefreshesEvery600Seconds)
{
    startAliceSession();
    // One millisecond short of 600 s must send nothing; the next millisecond reaches 600,000 ms
    // and must send exactly one refresh.
    clock.advance(599'999);
    EXPECT_EQ(refreshRequests(), 0);
    clock.advance(1);
    ASSERT_TRUE(pump([&] { return refreshRequests() == 1; }, 1));
    EXPECT_TRUE(log.contains(QStringLiteral("Attempting session refresh...")));
    ASSERT_TRUE(pump([&] { return log.contains(QStringLiteral("JWT token cached")); }, 1));
    EXPECT_EQ(restoredPosts, 0) << "a refresh without an earlier expiry posts nothing";
}

TEST_F(AccessTokenTest, RestartingTheLoopCancelsTheFirstOne)
{
    startAliceSession();
    // A second start while the first loop runs cancels the first loop, which logs the cancellation
    // as a failed refresh.
    session->keeper().startRefreshLoop();
    EXPECT_TRUE(log.contains(QStringLiteral("Session refresh failed: CancellationError()")));
    clock.advance(600'000);
    ASSERT_TRUE(pump([&] { return refreshRequests() >= 1; }, 1));
    // A predicate that never holds makes pump use its whole allowance, which gives a lingering
    // first loop the chance to send a second refresh.
    pump([] { return false; }, 1, 20);
    EXPECT_EQ(refreshRequests(), 1) << "only the second loop refreshes";
}

TEST_F(AccessTokenTest, TransportFailuresAreRetriedThenOnlyLogged)
{
    startAliceSession();
    // Dropped requests get no answer at all, so this exercises the retry path rather than an HTTP
    // error.
    auto dropped = fault(QStringLiteral("/auth/v1/token"));
    dropped.drop = true;
    standin.setFault(dropped);
    clock.advance(600'000);
    // Each attempt resends a request that got no answer for a few real seconds (inside the server's
    // reuse interval) before it counts as failed.
    ASSERT_TRUE(pump([&] { return log.contains(QStringLiteral("Session refresh failed: ")); }, 50, 6000));
    EXPECT_TRUE(log.contains(QStringLiteral("Attempt 1 failed, retrying in 2.0 seconds...")));
    EXPECT_TRUE(log.contains(QStringLiteral("Attempt 2 failed, retrying in 4.0 seconds...")));
    EXPECT_TRUE(log.contains(QStringLiteral("Final attempt (3) failed: ")));
    EXPECT_EQ(expiredPosts, 0);
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(session->sessionStarted());
}

TEST_F(AccessTokenTest, MissingSessionExpiresOnceEndsTheSessionAndARefreshLaterRestores)
{
    startAliceSession();
    // A single 400 invalid_grant answer makes the server refuse the refresh token this one time.
    auto refused = fault(QStringLiteral("/auth/v1/token"), {}, 400);
    refused.body = Json{{"error", "invalid_grant"}, {"error_description", "Invalid Refresh Token"}};
    refused.times = 1;
    standin.setFault(refused);
    clock.advance(600'000);
    ASSERT_TRUE(pump([&] { return !session->sessionStarted(); }));
    EXPECT_EQ(expiredPosts, 1);
    EXPECT_TRUE(session->keeper().isSessionExpired());
    ASSERT_TRUE(pump([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts[0].description,
              QStringLiteral("Your session has expired. Please log in again to continue using Tarrow."));
    ASSERT_TRUE(pump([&] { return !session->keeper().isLoopRunning(); }));

    // Three more intervals pass with the loop stopped, and nothing may post a second expiry or
    // show a second toast.
    clock.advance(3 * 600'000);
    pump([] { return false; }, 1, 20);
    EXPECT_EQ(expiredPosts, 1) << "told once";
    EXPECT_EQ(toasts.size(), 1u);

    // Signing in again starts a new session; its first good refresh clears the expiry.
    signInRequests = requestCount(QStringLiteral("/auth/v1/token"), QStringLiteral("POST")) + 1;
    startAliceSession();
    clock.advance(600'000);
    ASSERT_TRUE(pump([&] { return restoredPosts == 1; }, 1));
    EXPECT_FALSE(session->keeper().isSessionExpired());
}

TEST_F(AccessTokenTest, SignedOutUserGetsNoLaterExpiryToast)
{
    startAliceSession();
    // The session ends before sign-out, so the refresh loop has stopped and later intervals
    // neither refresh nor report an expiry.
    run(session->endSession());
    run(backend->signOut());
    clock.advance(2 * 600'000);
    pump([] { return false; }, 1, 20);
    EXPECT_EQ(refreshRequests(), 0);
    EXPECT_EQ(expiredPosts, 0);
    EXPECT_TRUE(toasts.empty());
}
