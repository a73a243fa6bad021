// Loading the user record, single-column writes and the usage statistics, against the stand-in.
#include "AccountTestFixture.h"
#include "account/WordTracker.h"

#include <cmath>
#include <limits>

using namespace tarrow;
using namespace tarrow::test;

namespace {
class UserRecordTest : public AccountTest
{
protected:
    int userDataPosts = 0;
    QObject ctx;
    void countUserDataPosts()
    {
        // ctx ties the observer to the fixture's lifetime. Counting starts only once this is
        // called, so posts made during sign-in and the first fetch are not counted.
        NotificationCenter::shared().addObserver(QString::fromLatin1(Notifications::UserDataDidChange), &ctx,
                                                 [this](const QVariantMap&) { ++userDataPosts; });
    }
};
} // namespace

TEST_F(UserRecordTest, FetchPublishesTheRecordThenChecksTheTeamAndIdentifies)
{
    signIn();
    standin.clearLog();
    run(session->fetchUser(QUuid(aliceId)));

    ASSERT_TRUE(session->currentUser());
    EXPECT_EQ(session->currentUser()->firstName, QStringLiteral("Alice"));
    // The id appears upper-cased in the log, as it does in the analytics and reporter calls below.
    EXPECT_TRUE(log.contains(QStringLiteral("User id is in pulluser info: ") + aliceId.toUpper()));
    EXPECT_TRUE(log.contains(QStringLiteral("Successfully fetched user info for alice@example.com")));
    EXPECT_FALSE(log.contains(QStringLiteral("Referrer ID: "))) << "Alice has no referrer";
    // The team check ran after the record was published, so it found Alice's team.
    EXPECT_EQ(session->teamId(), QUuid(teamArchers));
    // After clearLog, exactly these four requests are made, in this order: the row, the membership
    // RPC, then the team_members and teams lookups.
    EXPECT_EQ(requestLines(),
              QStringList({"GET /rest/v1/users", "POST /rest/v1/rpc/is_user_active_team_member",
                           "GET /rest/v1/team_members", "GET /rest/v1/teams"}));
    const Json query = standin.requestsTo(QStringLiteral("/rest/v1/users"))[0]["query"];
    EXPECT_EQ(query["select"], "*");
    EXPECT_EQ(query["limit"], "1");

    const auto [distinctId, properties] = analytics.identified();
    EXPECT_EQ(distinctId, aliceId.toUpper());
    EXPECT_EQ(properties.value("email"), QStringLiteral("alice@example.com"));
    EXPECT_EQ(properties.value("firstName"), QStringLiteral("Alice"));
    EXPECT_EQ(properties.value("lastName"), QStringLiteral("Archer"));
    // With no source the literal text "nil" is sent and logged.
    EXPECT_EQ(properties.value("onboardingSource"), QStringLiteral("nil"));
    EXPECT_TRUE(log.contains(QStringLiteral("User onboarding source is: nil")));
    EXPECT_EQ(analytics.aliases(), QStringList({"alice@example.com"}));
    EXPECT_EQ(reporter.user(), aliceId.toUpper());
    EXPECT_EQ(reporter.userEmail(), QStringLiteral("alice@example.com"));
}

TEST_F(UserRecordTest, ReferrerIsLookedUpOnceAndItsFailureDoesNotStopTheFetch)
{
    signInAsBob();
    run(session->fetchUser(QUuid(bobId)));
    ASSERT_TRUE(session->referringUser());
    EXPECT_EQ(session->referringUser()->firstName, QStringLiteral("Alice"));
    // The lookup body carries the referrer id upper-cased.
    EXPECT_EQ(lastBody(QStringLiteral("/functions/v1/get-user-by-id"), "POST"),
              Json({{"userId", aliceId.toUpper().toStdString()}}));
    EXPECT_TRUE(log.contains(QStringLiteral("Referrer ID: ") + aliceId.toUpper()));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Successfully fetched referrer info: Referrer email was N/A"))); // not another's
    EXPECT_EQ(analytics.identified().second.value("onboardingSource"), QStringLiteral("friend"));
    // The source is logged in the form Optional("friend"), quotes included.
    EXPECT_TRUE(log.contains(QStringLiteral("User onboarding source is: Optional(\"friend\")")));

    // A failing lookup is not retried, keeps the earlier referrer and lets the fetch finish.
    standin.clearLog();
    log.clear();
    // Every request to the lookup function now fails with 500.
    standin.setFault(fault(QStringLiteral("/functions/v1/get-user-by-id"), {}, 500));
    run(session->fetchUser(QUuid(bobId)));
    // One request only: the failed lookup is not retried.
    EXPECT_EQ(requestCount(QStringLiteral("/functions/v1/get-user-by-id")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to fetch referrer info: ")));
    EXPECT_TRUE(log.contains(QStringLiteral(" (Referrer ID was included, but could not be found).")));
    EXPECT_EQ(session->referringUser()->firstName, QStringLiteral("Alice"));
    // The team check still runs after the referrer failure.
    EXPECT_EQ(requestCount(QStringLiteral("/rest/v1/rpc/is_user_active_team_member")), 1);
}

TEST_F(UserRecordTest, NoRowStopsAfterTheMessage)
{
    signIn();
    standin.clearLog();
    run(session->fetchUser(QUuid(bobId))); // not Alice's row: the backend shows none
    EXPECT_TRUE(log.contains(QStringLiteral("No user found with ID: ") + bobId.toUpper()));
    EXPECT_FALSE(session->currentUser());
    // Without a row, only the users GET is made: no team check and no identify call follow.
    EXPECT_EQ(requestLines(), QStringList({"GET /rest/v1/users"}));
    EXPECT_TRUE(analytics.identified().first.isEmpty());
}

TEST_F(UserRecordTest, UnreadableRowIsRetriedTwoThenFourSecondsApartAndPublishesNothing)
{
    signIn();
    run(session->fetchUser(QUuid(aliceId)));
    const UserModel before = *session->currentUser();
    standin.clearLog();
    log.clear();
    // The good record is written back without total_speaking_sessions. The answer has status 200
    // but cannot be decoded, because that column is required.
    Json row = before.toJson();
    row.erase("total_speaking_sessions");
    auto broken = fault(QStringLiteral("/rest/v1/users"), QStringLiteral("GET"), 200);
    broken.body = Json::array({row});
    standin.setFault(broken);

    auto task = session->fetchUser(QUuid(aliceId));
    const QString users = QStringLiteral("/rest/v1/users");
    ASSERT_TRUE(waitForRequests(users, 1));
    for (int attempt : {1, 2}) {
        // The failure has reached the client, which starts its wait.
        ASSERT_TRUE(pump([&] { return log.contains(QStringLiteral("Attempt %1 failed").arg(attempt)); }, 0));
        // The first wait is 2000 ms and the second 4000 ms, which makes three requests in all.
        const qint64 wait = attempt == 1 ? 2000 : 4000;
        const int seen = requestCount(users);
        // One millisecond short of the wait, no new request may appear. The last millisecond then
        // lets the retry go out.
        clock.advance(wait - 1);
        settle();
        EXPECT_EQ(requestCount(users), seen) << "no attempt before " << wait << " ms";
        clock.advance(1);
        ASSERT_TRUE(waitForRequests(users, seen + 1));
    }
    ASSERT_TRUE(pump([&] { return task.isReady(); }, 0));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to fetch user info: ")));
    EXPECT_EQ(requestCount(users), 3);
    // After the final failure, the record published before the failure is still current.
    EXPECT_EQ(session->currentUser(), before);
}

TEST_F(UserRecordTest, FieldWritesSendOneKeyAndMirrorOnlyTheOnboardingAnswers)
{
    signIn();
    run(session->fetchUser(QUuid(aliceId)));
    countUserDataPosts();
    // sent is the value in the PATCH body, stored is what the row then holds, field points at the
    // member checked locally, local is that member's expected value, and posts is the expected
    // number of UserDataDidChange notifications.
    struct Case
    {
        QString column;
        SessionManager::FieldValue value;
        Json sent;
        Json stored; // the backend keeps text columns as text
        std::optional<QString> UserModel::*field;
        std::optional<QString> local;
        int posts;
    };
    const std::vector<Case> cases = {
        {"onboarding_source", QStringLiteral("podcast"), "podcast", "podcast", &UserModel::onboardingSource,
         QStringLiteral("podcast"), 1},
        {"onboarding_privacy_mode", true, true, "true", &UserModel::onboardingPrivacyMode, std::nullopt, 1},
        {"role", QStringLiteral("Lead"), "Lead", "Lead", &UserModel::role, std::nullopt, 0}, // not mirrored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.toStdString());
        userDataPosts = 0;
        run(session->updateUserField(c.column, c.value));
        const Json body = lastBody(QStringLiteral("/rest/v1/users"), "PATCH");
        EXPECT_EQ(body, Json({{c.column.toStdString(), c.sent}}));
        EXPECT_EQ(userRow(aliceId)[c.column.toStdString()], c.stored);
        EXPECT_EQ(userDataPosts, c.posts);
        // Reads the member named by the pointer from the current record.
        EXPECT_EQ((*session->currentUser()).*c.field, c.local);
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Attempting to update onboarding_source to 'podcast' for user ") +
                             aliceId.toUpper()));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Successfully updated onboarding_privacy_mode to 'true' for user ") +
                     aliceId.toUpper()));
    // role logs the response text rather than the success line.
    EXPECT_TRUE(log.contains(QStringLiteral("Database update response for role: ")));
}

TEST_F(UserRecordTest, FailedFieldWritesThrowTheLoggedMessage)
{
    // Nobody signed in: no request at all.
    QString error =
        failureOf(session->updateUserField(QStringLiteral("onboarding_source"), QStringLiteral("x")));
    // With no current user, the write fails with this message and makes no request.
    EXPECT_EQ(error, QStringLiteral("No current user found when updating onboarding_source"));
    EXPECT_EQ(requestCount(QStringLiteral("/rest/v1/users")), 0);
    // The reporter receives the same text that the failure carries.
    EXPECT_EQ(reporter.messages(), QStringList({error}));

    signIn();
    run(session->fetchUser(QUuid(aliceId)));
    // A column the backend refuses: three attempts, then the message with the value as printed.
    error = failureOf(session->updateUserField(QStringLiteral("words_per_minute"), 2.0));
    // 2.0 is printed in the message as "2.0".
    EXPECT_TRUE(error.startsWith(QStringLiteral("Failed to update words_per_minute in Supabase. User: ") +
                                 aliceId.toUpper() + QStringLiteral(", Value: 2.0, Error: ")))
        << error.toStdString();
    // Three PATCHes: the tries of the one failed write.
    EXPECT_EQ(requestCount(QStringLiteral("/rest/v1/users"), QStringLiteral("PATCH")), 3);
    EXPECT_TRUE(reporter.messages().contains(error));

    // A write that reaches no row (the published record is not the signed-in user's) fails too.
    UserModel other = *session->currentUser();
    other.id = QUuid(bobId);
    // The published record now carries bobId, which differs from the signed-in user.
    session->setCurrentUser(other);
    error = failureOf(session->updateUserField(QStringLiteral("onboarding_source"), QStringLiteral("web")));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Failed to update onboarding_source in Supabase. User: ") +
                                 bobId.toUpper()));
    EXPECT_EQ(session->currentUser()->onboardingSource, std::nullopt) << "nothing mirrored after a failure";
    // bobId's row keeps its earlier source.
    EXPECT_EQ(userRow(bobId)["onboarding_source"], "friend");
}

// Every white-space character separates words, including NEL, NO-BREAK SPACE, the line and
// paragraph separators, IDEOGRAPHIC SPACE and NARROW NO-BREAK SPACE. Runs of white space and empty
// text add no words.
TEST(WordTracker, CountsPiecesBetweenEveryWhiteSpaceCharacter)
{
    struct Case
    {
        QString text;
        qint64 words;
    };
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("  \n \t\r\n"), 0},
        {QStringLiteral("  one  two\n\tthree"), 3},
        {QStringLiteral("a\u0085b\u00A0c\u2028d\u2029e\u3000f\u202Fg"), 7},
        {QStringLiteral("don't stop-me now."), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordTracker::countWords(c.text), c.words) << c.text.toStdString();
}

TEST_F(UserRecordTest, StatsAddWordsAndSpeedLocallyAndOnTheRow)
{
    signInAsBob(); // 0 words, no list
    run(session->fetchUser(QUuid(bobId)));
    countUserDataPosts();
    struct Case
    {
        qint64 words;
        double wpm;
        qint64 total;
        std::vector<qint64> list;
        QString warning;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Words add to the total: 12, 15, 15, 19, 19, 20, 21. A valid speed is appended with its
    // fraction dropped (87.9 becomes 87). An infinite, NaN or out-of-range speed is logged as
    // printed and not appended, but its words still count.
    const std::vector<Case> cases = {
        {12, 90.0, 12, {90}, {}},
        {3, 87.9, 15, {90, 87}, {}},
        {0, 0.0, 15, {90, 87, 0}, {}},
        {4, inf, 19, {90, 87, 0}, QStringLiteral("inf")},
        {0, std::nan(""), 19, {90, 87, 0}, QStringLiteral("nan")},
        {1, -inf, 20, {90, 87, 0}, QStringLiteral("-inf")},
        {1, 1e300, 21, {90, 87, 0}, QStringLiteral("1e+300")}, // finite but beyond 64 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        log.clear();
        userDataPosts = 0;
        run(session->updateUserStats(c.words, c.wpm));
        EXPECT_EQ(session->currentUser()->wordsSpoken, c.total);
        EXPECT_EQ(session->currentUser()->wordsPerMinuteArray, c.list);
        // Each call posts twice.
        EXPECT_EQ(userDataPosts, 2) << "the total and the list are published one after the other";
        const Json body = lastBody(QStringLiteral("/rest/v1/users"), "PATCH");
        // Each PATCH carries the whole local total and list, not the increment.
        EXPECT_EQ(body, Json({{"words_spoken", c.total}, {"words_per_minute_array", c.list}}));
        EXPECT_EQ(
            log.contains(QStringLiteral("Warning: Invalid wordsPerMinute value detected: ") + c.warning),
            !c.warning.isEmpty());
    }
    // 12 + 3 + 0 + 4 + 0 + 1 + 1 = 21.
    EXPECT_EQ(userRow(bobId)["words_spoken"], 21);
}

TEST_F(UserRecordTest, StatsWithoutUserDoNothing)
{
    // Without a signed-in user, nothing is logged and no request is made.
    run(session->updateUserStats(5, 60.0));
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(requestCount(QStringLiteral("/rest/v1/users")), 0);
}

TEST_F(UserRecordTest, FailedStatsWriteKeepsLocalTotalsAndTheNextWriteCarriesThem)
{
    signInAsBob();
    run(session->fetchUser(QUuid(bobId)));
    auto failing = fault(QStringLiteral("/rest/v1/users"), QStringLiteral("PATCH"), 500);
    // All three tries of the first stats write fail.
    failing.times = 3;
    standin.setFault(failing);
    run(session->updateUserStats(10, 60.0));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to update user stats: ")));
    EXPECT_EQ(session->currentUser()->wordsSpoken, 10);
    // The local total grows to 10 while the row stays at 0.
    EXPECT_EQ(userRow(bobId)["words_spoken"], 0);

    run(session->updateUserStats(5, 30.0));
    // The next write sends the full local state: 10 + 5 = 15 and both speeds.
    EXPECT_EQ(userRow(bobId)["words_spoken"], 15);
    EXPECT_EQ(userRow(bobId)["words_per_minute_array"], Json({60, 30}));
}

TEST_F(UserRecordTest, OverlappingStatsWritesLandInCallOrder)
{
    signInAsBob();
    run(session->fetchUser(QUuid(bobId)));
    // The first write is slow; the second must not overtake it and then be overwritten.
    auto slow = fault(QStringLiteral("/rest/v1/users"), QStringLiteral("PATCH"));
    slow.delayMs = 300;
    slow.times = 1;
    standin.setFault(slow);
    // Both writes are started before the event loop runs.
    auto first = session->updateUserStats(10, 60.0);
    auto second = session->updateUserStats(5, 30.0);
    ASSERT_TRUE(pump([&] { return first.isReady() && second.isReady(); }, 0));
    // The row holds the second write's totals, so the slow first write did not land after it.
    EXPECT_EQ(userRow(bobId)["words_spoken"], 15);
    EXPECT_EQ(userRow(bobId)["words_per_minute_array"], Json({60, 30}));
}

TEST_F(UserRecordTest, WriteMirrorsOnlyIntoTheUserItWroteFor)
{
    signIn();
    run(session->fetchUser(QUuid(aliceId)));
    // The write is started for aliceId before the bobId record is published.
    auto write = session->updateUserField(QStringLiteral("onboarding_source"), QStringLiteral("podcast"));
    // Another record is published while the write is on its way (a sign-out and a new sign-in).
    UserModel other = *session->currentUser();
    other.id = QUuid(bobId);
    session->setCurrentUser(other);
    ASSERT_TRUE(pump([&] { return write.isReady(); }, 0));
    EXPECT_EQ(userRow(aliceId)["onboarding_source"], "podcast");
    EXPECT_EQ(session->currentUser()->id, QUuid(bobId));
    // The answer is mirrored neither into the new record nor anywhere else local, while aliceId's
    // row does receive it.
    EXPECT_EQ(session->currentUser()->onboardingSource, std::nullopt);
}
