// The background queue for single-column writes that failed for good.
#include "AccountTestFixture.h"
#include "account/UploadRetryManager.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {
// Before each test, signs in as aliceId and loads that record so that writes have a current user.
// It then clears both the standin's request log and the captured log so that counts start at zero.
// The manager is built on the fixture's clock, so its passes follow virtual time.
class UploadRetryTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        signIn();
        run(session->fetchUser(QUuid(aliceId)));
        standin.clearLog();
        log.clear();
        retries = std::make_unique<UploadRetryManager>(*session, clock);
    }

    // Counts the PATCH requests the standin received on the users table. A single write attempt
    // can add more than one request here.
    int patches() { return requestCount(users, QStringLiteral("PATCH")); }

    // Moves virtual time to just before the next pass, checks nothing went out, then lets it run.
    void expectPassAfter(qint64 ms, const std::function<int()>& seen)
    {
        const int before = seen();
        // The clock is held 1 ms short of the pass, and settle gives anything due a chance to run.
        // The last millisecond then reaches the deadline, but the caller still has to pump to see
        // the pass's effects.
        clock.advance(ms - 1);
        settle(50);
        EXPECT_EQ(seen(), before) << "nothing before " << ms << " ms";
        clock.advance(1);
    }

    // Makes the standin answer PATCH on the users table with status 500.
    void failWrites() { standin.setFault(fault(users, QStringLiteral("PATCH"), 500)); }

    const QString users = QStringLiteral("/rest/v1/users");
    std::unique_ptr<UploadRetryManager> retries;
};
} // namespace

TEST_F(UploadRetryTest, FailingColumnGetsThreeAttemptsThirtySecondsApartThenIsDropped)
{
    failWrites();
    retries->queueUpload(QStringLiteral("onboarding_source"), QStringLiteral("podcast"));
    EXPECT_TRUE(log.contains(QStringLiteral("Queued upload retry for onboarding_source (max retries: 3)")));
    // Attempt n runs one interval after the previous pass. Its write makes three requests, so, for
    // example, attempt 2 leaves 6 PATCHes in all, and retryCount equals n afterwards.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        expectPassAfter(UploadRetryManager::retryIntervalMs, [&] { return patches(); });
        ASSERT_TRUE(pump([&] {
            return log.contains(
                QStringLiteral("Retry failed for onboarding_source (attempt %1/3): ").arg(attempt));
        }));
        EXPECT_TRUE(log.contains(
            QStringLiteral("Retrying upload for onboarding_source (attempt %1/3)").arg(attempt)));
        EXPECT_EQ(patches(), attempt * 3) << "each attempt is a full write with its own tries";
        EXPECT_EQ(retries->retryCount(QStringLiteral("onboarding_source")), attempt);
    }
    // After the third failure the entry is still queued. It is dropped on the fourth pass, which
    // sends no request, so the total stays at 9.
    EXPECT_TRUE(retries->isPending(QStringLiteral("onboarding_source")));
    const QString dropped = QStringLiteral(
        "Maximum retry attempts (3) reached for onboarding_source. Removing from retry queue.");
    // The fourth pass sends nothing, so it is watched through the drop message instead of the
    // PATCH count.
    expectPassAfter(UploadRetryManager::retryIntervalMs, [&] { return int(log.contains(dropped)); });
    ASSERT_TRUE(pump([&] { return log.contains(dropped); }, 0));
    EXPECT_FALSE(retries->isPending(QStringLiteral("onboarding_source")));
    EXPECT_FALSE(retries->isRetryTaskRunning()) << "the loop ends on the empty queue";
    EXPECT_EQ(patches(), 9);
}

TEST_F(UploadRetryTest, SuccessRemovesTheEntryAndEndsTheLoop)
{
    auto firstAttempt = fault(users, QStringLiteral("PATCH"), 500);
    // Only the first three PATCHes fail, which is exactly the first attempt's three tries, so the
    // second attempt succeeds.
    firstAttempt.times = 3;
    standin.setFault(firstAttempt);
    retries->queueUpload(QStringLiteral("onboarding_use_case"), QStringLiteral("writing"));
    ASSERT_TRUE(pump(
        [&] { return log.contains(QStringLiteral("Successfully retried upload for onboarding_use_case")); }));
    EXPECT_TRUE(log.contains(QStringLiteral("Retry failed for onboarding_use_case (attempt 1/3): ")));
    EXPECT_FALSE(retries->isPending(QStringLiteral("onboarding_use_case")));
    EXPECT_FALSE(retries->isRetryTaskRunning());
    // The value lands both in the row and in the session's current record.
    EXPECT_EQ(userRow(aliceId)["onboarding_use_case"], "writing");
    EXPECT_EQ(session->currentUser()->onboardingUseCase, QStringLiteral("writing"));

    // A new entry starts a new loop, whose first attempt is again a full interval away.
    log.clear();
    retries->queueUpload(QStringLiteral("onboarding_privacy_mode"), true);
    // Queueing into an empty manager starts the loop again.
    EXPECT_TRUE(retries->isRetryTaskRunning());
    const int before = patches();
    expectPassAfter(UploadRetryManager::retryIntervalMs, [&] { return patches(); });
    // Waits until the one new PATCH of that attempt has arrived.
    ASSERT_TRUE(waitForRequests(users, before + 1, QStringLiteral("PATCH")));
    ASSERT_TRUE(pump([&] { return !retries->isRetryTaskRunning(); }, 0));
    // The bool is stored in the row as the text "true".
    EXPECT_EQ(userRow(aliceId)["onboarding_privacy_mode"], "true");
}

TEST_F(UploadRetryTest, RequeueingReplacesTheValueAndColumnsShareAPass)
{
    retries->queueUpload(QStringLiteral("onboarding_use_case"), QStringLiteral("first"));
    retries->queueUpload(QStringLiteral("onboarding_source"), QStringLiteral("radio"));
    // This replaces the queued value for the column. The body check below shows that only "second"
    // is sent.
    retries->queueUpload(QStringLiteral("onboarding_use_case"), QStringLiteral("second"));
    EXPECT_EQ(retries->retryCount(QStringLiteral("onboarding_use_case")), 0);
    expectPassAfter(UploadRetryManager::retryIntervalMs, [&] { return patches(); });
    // Two PATCHes, one per column, both sent in the same pass.
    ASSERT_TRUE(waitForRequests(users, 2, QStringLiteral("PATCH")));
    ASSERT_TRUE(pump([&] { return !retries->isRetryTaskRunning(); }, 0));
    Json bodies = Json::array();
    for (const auto& e : standin.requestsTo(users))
        bodies.push_back(e["body"]);
    // Both in the one pass, in the queue's order; only the newer value of a column goes out.
    EXPECT_EQ(bodies, Json::parse(R"([{"onboarding_source":"radio"},{"onboarding_use_case":"second"}])"));
}

TEST_F(UploadRetryTest, UnsupportedKindFailsEveryAttemptWithoutARequest)
{
    // A QVariantList is not a supported kind, so each attempt fails before any request is made.
    // Four passes cover three attempts plus the pass that drops the entry, and each pass is
    // checked to log nothing early.
    retries->queueUpload(QStringLiteral("onboarding_source"), QVariantList{1, 2});
    for (int pass = 1; pass <= 4; ++pass)
        expectPassAfter(UploadRetryManager::retryIntervalMs, [&] { return int(log.lines().size()); });
    ASSERT_TRUE(pump([&] { return !retries->isRetryTaskRunning(); }, 0));
    // There is one warning per attempt, so three in total.
    EXPECT_EQ(log.lines()
                  .filter(QStringLiteral("Unsupported type for field onboarding_source: QVariantList"))
                  .size(),
              3);
    EXPECT_TRUE(log.contains(QStringLiteral("Maximum retry attempts (3) reached for onboarding_source.")));
    EXPECT_EQ(patches(), 0);
}

TEST_F(UploadRetryTest, ValueQueuedDuringItsAttemptSurvivesTheAttemptsSuccess)
{
    // This fault sets no status; it only holds the first PATCH back by 300 ms.
    auto slow = fault(users, QStringLiteral("PATCH"));
    slow.delayMs = 300;
    slow.times = 1;
    standin.setFault(slow);
    retries->queueUpload(QStringLiteral("onboarding_source"), QStringLiteral("old"));
    // The full interval is advanced at once, so the first attempt starts and is kept in flight by
    // the delay.
    clock.advance(UploadRetryManager::retryIntervalMs);
    ASSERT_TRUE(pump(
        [&] { return log.contains(QStringLiteral("Retrying upload for onboarding_source (attempt 1/3)")); },
        0));
    // Queued while the old value's attempt is still in flight. That attempt's success must not
    // remove this newer entry.
    retries->queueUpload(QStringLiteral("onboarding_source"), QStringLiteral("new"));
    ASSERT_TRUE(pump(
        [&] { return log.contains(QStringLiteral("Successfully retried upload for onboarding_source")); },
        0));
    EXPECT_TRUE(retries->isPending(QStringLiteral("onboarding_source"))) << "the newer value still waits";
    // The newer value goes out on a later pass, so the row ends up holding "new".
    ASSERT_TRUE(pump([&] { return !retries->isRetryTaskRunning(); }));
    EXPECT_EQ(userRow(aliceId)["onboarding_source"], "new");
}

TEST_F(UploadRetryTest, AnAnswerQueuedForOneUserIsNeverWrittenIntoTheNextUsersRow)
{
    // Queued while aliceId is signed in. Once bobId is signed in, the due pass removes the entry
    // without sending a PATCH.
    retries->queueUpload(QStringLiteral("onboarding_source"), QStringLiteral("podcast"));
    signInAsBob();
    run(session->fetchUser(QUuid(bobId)));
    standin.clearLog();
    clock.advance(UploadRetryManager::retryIntervalMs);
    ASSERT_TRUE(pump([&] { return !retries->isPending(QStringLiteral("onboarding_source")); }, 0));
    // Gives any late request time to arrive before the PATCH count is checked.
    settle(50);
    EXPECT_EQ(patches(), 0);
    EXPECT_NE(userRow(bobId)["onboarding_source"], "podcast");
}
