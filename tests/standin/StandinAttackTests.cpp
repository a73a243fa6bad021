// Attacks any process on the machine can make on the application's own stand-in, run as the
// application runs it (tests/standin/Attacks.h): while they go on, every one of the application's
// sign-ins, queries of the user's own row and styler calls is answered, in a few times what the
// same requests took alone just before (a ratio within one run, so a busy machine slows both
// sides), and once they stop the stand-in's memory comes back to where it was. How long the
// answers took is for tarrow_standin_attack_bench to print.
#include "Attacks.h"
#include "HostileClient.h"
#include "StandinProcess.h"
#include "support/TestHelpers.h"

#include <QWebSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tarrow::test {
namespace {

using Json = nlohmann::ordered_json;

class StandinAttackTest : public ::testing::Test
{
protected:
    // As the application starts it, with its speech model loaded (memory measured before that would
    // count the model as growth).
    void startShipped()
    {
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        port = standin.port();
        ASSERT_EQ(applicationRound(port, standin.anonKey).failed, "");
        ASSERT_TRUE(speechModelLoaded(port, standin.speechKey));
    }

    // With the control routes, for what only they show; the data file and keys stay the shipped ones.
    void startSteerable(const QStringList& options = {})
    {
        QString error;
        ASSERT_TRUE(standin.startSteerable(options, &error)) << error.toStdString();
        port = standin.port();
        ASSERT_EQ(applicationRound(port, standin.anonKey).failed, "");
    }

    void prepare(const QString& table, const Json& rows)
    {
        QString error;
        ASSERT_TRUE(standin.prepare(table, rows, &error)) << error.toStdString();
    }

    // Every attacker did what it set out to and every request of the application was answered in
    // a few times what it took alone just before: the median round at most kSlowerBy times the
    // median alone or kFloorMs more (so that tiny times alone do not make a tiny bound), and the
    // same for its requests that only wait for the state (the query and the styler; the sign-in's
    // hash also waits for the CPU the attack takes); then the memory the attack took goes back.
    void expectWithstood(const std::vector<Attacker>& attackers, const char* what)
    {
        const std::vector<ApplicationRound> alone = roundsAlone(port, standin.anonKey);
        for (const ApplicationRound& round : alone)
            ASSERT_EQ(round.failed, "") << what << ", alone";
        const AttackOutcome outcome = whileAttacking(standin.process, standin.anonKey, attackers);
        const qint64 before = medianMs(alone), during = medianMs(outcome.rounds);
        const qint64 waitedBefore = medianMs(alone, false), waited = medianMs(outcome.rounds, false);
        RecordProperty("alone_ms", int(before));
        RecordProperty("during_ms", int(during));
        RecordProperty("rounds", phases(outcome.rounds));
        EXPECT_LE(during, std::max(kSlowerBy * before, before + kFloorMs))
            << what << ": the application's requests took " << during << " ms beside the attack, " << before
            << " ms alone (medians); rounds beside it (sign-in, query, styler ms): "
            << phases(outcome.rounds);
        EXPECT_LE(waited, std::max(kSlowerBy * waitedBefore, waitedBefore + kWaitFloorMs))
            << what << ": the query and styler call took " << waited << " ms beside the attack, "
            << waitedBefore << " ms alone (medians); rounds beside it (sign-in, query, styler ms): "
            << phases(outcome.rounds);
        EXPECT_TRUE(outcome.ended) << what << ": the attackers were still at work at the bound";
        for (const std::string& failure : outcome.attackerFailures)
            ADD_FAILURE() << what << ", attacker: " << failure;
        for (std::size_t i = 0; i < outcome.rounds.size(); ++i)
            EXPECT_EQ(outcome.rounds[i].failed, "") << what << ", round " << i;
        const long after = memoryAfter(standin.process.pid(), outcome.startMb);
        if (kResidentSizesHold)
            EXPECT_LT(after - outcome.startMb, 64)
                << what << ": " << outcome.startMb << " MB before, " << after << " MB after";
    }

    httplib::Headers anonHeaders() const { return standin.anonHeaders(); }

    static std::string phases(const std::vector<ApplicationRound>& rounds)
    {
        std::string out;
        for (const ApplicationRound& r : rounds)
            out += " " + std::to_string(r.signInMs) + "/" + std::to_string(r.queryMs) + "/" +
                   std::to_string(r.stylerMs);
        return out;
    }

    static constexpr qint64 kSlowerBy = 5;
    static constexpr qint64 kFloorMs = 5000;
    static constexpr qint64 kWaitFloorMs = 1000;

    ShippedStandin standin;
    int port = 0;
};

TEST_F(StandinAttackTest, WideObjectsStallNoRoute)
{
    startShipped();
    expectWithstood(attacks::wideObjects(port, standin.anonKey), "wide objects");

    // Wider than anything the application sends, with the key: refused.
    httplib::Client http = applicationClient(port);
    auto r = http.Post("/rest/v1/error_logs", anonHeaders(), attacks::wideObject(1001), "application/json");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 400);
    EXPECT_TRUE(standin.process.isRunning());
}

TEST_F(StandinAttackTest, AWideSpeechMessageDelaysNoOtherDictation)
{
    startShipped();
    const int bound = applicationRequestBoundMs();
    auto open = [&](QWebSocket& socket) {
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/environments/production/websocket")
                                         .arg(standin.process.speechSocketPort())));
        request.setRawHeader("Authorization", "Api-Key " + QByteArray::fromStdString(standin.speechKey));
        socket.open(request);
        return waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, bound);
    };
    QWebSocket hostile, dictation;
    ASSERT_TRUE(open(hostile));
    ASSERT_TRUE(open(dictation));
    hostile.sendTextMessage(QStringLiteral("{\"language\": \"en\"}"));
    hostile.sendTextMessage(QString::fromStdString(attacks::wideObject(60000)));
    ASSERT_TRUE(waitUntil([&] { return hostile.bytesToWrite() == 0; }, bound));

    bool answered = false;
    QObject::connect(&dictation, &QWebSocket::textMessageReceived, [&](const QString& text) {
        answered = answered || text.contains(QStringLiteral("\"is_final\":true"));
    });
    dictation.sendTextMessage(QStringLiteral("{\"language\": \"en\"}"));
    dictation.sendBinaryMessage(QByteArray(1024, '\0'));
    dictation.sendTextMessage(QStringLiteral("{\"flush\": true}"));
    EXPECT_TRUE(waitUntil([&] { return answered; }, bound));
    EXPECT_TRUE(standin.process.isRunning());
}

TEST_F(StandinAttackTest, RefusedBodiesLeaveNoMemoryBehind)
{
    startShipped();
    expectWithstood(attacks::refusedBodies(port), "refused bodies");
}

TEST_F(StandinAttackTest, SlowReadersHoldNoWorker)
{
    prepare(QStringLiteral("announcements"), attacks::slowReadersRows());
    startShipped();
    expectWithstood(attacks::slowReaders(port, standin.anonKey), "slow readers");
}

TEST_F(StandinAttackTest, LargeSelectsHoldUpNoOtherRequest)
{
    prepare(QStringLiteral("announcements"), attacks::largeSelectsRows());
    startShipped();
    expectWithstood(attacks::largeSelects(port, standin.anonKey), "large selects");
}

TEST_F(StandinAttackTest, AWriteByAnotherColumnOfAHugeTableHoldsUpNoOtherRequest)
{
    prepare(QStringLiteral("sessions"), attacks::manySessionsRows());
    startShipped();
    expectWithstood(attacks::writesByAnotherColumn(port, standin.anonKey), "writes by another column");
}

TEST_F(StandinAttackTest, SignUpLoopsHoldUpNoOtherRequest)
{
    startShipped();
    expectWithstood(attacks::signUpLoops(port, standin.anonKey), "sign-up loops");
}

// Every client of the application's own backend is this computer: wrong passwords for one account
// close that account, not everyone's sign-in.
TEST_F(StandinAttackTest, WrongPasswordsForOneAccountLockOutNoOther)
{
    startShipped();
    httplib::Client http = applicationClient(port);
    auto signIn = [&](const std::string& email, const std::string& password) {
        auto r = http.Post("/auth/v1/token?grant_type=password", anonHeaders(),
                           Json{{"email", email}, {"password", password}}.dump(), "application/json");
        return r ? r->status : 0;
    };
    int status = 400;
    for (int i = 0; i < 40 && status == 400; ++i)
        status = signIn("bob@example.com", "guess-" + std::to_string(i));
    EXPECT_EQ(status, 429);
    EXPECT_EQ(signIn("alice@example.com", "alice-password-1"), 200);
    EXPECT_EQ(signIn("bob@example.com", "bob-password-1"), 429);
}

// Needs a fault to keep every worker busy and the request log to show what was served.
TEST_F(StandinAttackTest, RequestsWhoseClientsLeftWhileQueuedAreNotServed)
{
    startSteerable();
    const std::string request = "GET /rest/v1/%s HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + standin.anonKey +
                                "\r\nAuthorization: Bearer " + standin.anonKey + "\r\n\r\n";
    auto to = [&](const std::string& table) {
        std::string r = request;
        return r.replace(r.find("%s"), 2, table);
    };
    // Every worker busy for a while with a late reply.
    StandinProcess::Fault late;
    late.path = QStringLiteral("/rest/v1/app_versions");
    late.delayMs = 3000;
    standin.process.setFault(late);
    std::vector<int> holding;
    for (int i = 0; i < 32; ++i) {
        holding.push_back(connectTo(port));
        sendAll(holding.back(), to("app_versions"));
    }
    // Requests that wait for a worker, from clients that give up at once.
    for (int i = 0; i < 10; ++i) {
        const int fd = connectTo(port);
        sendAll(fd, to("announcements"));
        ::close(fd);
    }
    for (int fd : holding) {
        EXPECT_EQ(replyStatus(fd, applicationRequestBoundMs()), 200);
        ::close(fd);
    }
    standin.process.clearFaults();
    EXPECT_TRUE(applicationIsServed(port, standin.anonKey));
    EXPECT_TRUE(standin.process.requestsTo(QStringLiteral("/rest/v1/announcements")).empty());
}

TEST_F(StandinAttackTest, TheApplicationsKeptAliveConnectionOutlivesAFlood)
{
    startShipped();
    const std::string request =
        "GET /rest/v1/app_versions?select=* HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + standin.anonKey +
        "\r\nAuthorization: Bearer " + standin.anonKey + "\r\n\r\n";
    const int application = connectTo(port);
    sendAll(application, request);
    ASSERT_EQ(replyStatus(application, applicationRequestBoundMs()), 200);

    std::vector<int> flood;
    for (int i = 0; i < 2100; ++i)
        flood.push_back(connectTo(port, false));
    EXPECT_TRUE(applicationIsServed(port, standin.anonKey)); // also a new connection of the application's
    sendAll(application, request);
    EXPECT_EQ(replyStatus(application, applicationRequestBoundMs()), 200);
    ::close(application);
    for (int fd : flood)
        ::close(fd);
}

// Needs the clock to refill the limit; the limits are those of the shipped stand-in.
TEST_F(StandinAttackTest, PasswordGuessesRunIntoTheSignInLimit)
{
    startSteerable({QStringLiteral("--auth-limits")});
    httplib::Client http = applicationClient(port);
    auto signIn = [&](const std::string& email, const std::string& password) {
        auto r = http.Post("/auth/v1/token?grant_type=password", anonHeaders(),
                           Json{{"email", email}, {"password", password}}.dump(), "application/json");
        return r ? std::make_pair(r->status, Json::parse(r->body, nullptr, false))
                 : std::make_pair(0, Json());
    };
    const Json limited{
        {"code", 429}, {"error_code", "over_request_rate_limit"}, {"msg", "Request rate limit reached"}};
    // Thirty wrong sign-ins are judged; then the bucket is empty and even the right password is
    // refused. The bucket refills as time goes on, so where the real hash makes each guess slow a
    // few more are judged: the guesses go on until the right password is refused.
    using Guess = std::function<std::pair<std::string, std::string>(int)>;
    auto refusedAfterGuesses = [&](const std::string& email, const std::string& password,
                                   const Guess& guess) -> ::testing::AssertionResult {
        for (int i = 0; i < 30; ++i)
            if (const int status = signIn(guess(i).first, guess(i).second).first; status != 400)
                return ::testing::AssertionFailure() << "guess " << i << " got " << status;
        for (int i = 30; i < 300; ++i) {
            const auto right = signIn(email, password);
            if (right.first == 429 && right.second == limited) return ::testing::AssertionSuccess();
            if (right.first != 200)
                return ::testing::AssertionFailure() << right.first << " " << right.second.dump();
            signIn(guess(i).first, guess(i).second);
        }
        return ::testing::AssertionFailure() << "the right password was never refused";
    };

    // One account: wrong passwords close it, until the limit refills.
    EXPECT_TRUE(refusedAfterGuesses("alice@example.com", "alice-password-1", [](int i) {
        return std::make_pair(std::string("alice@example.com"), "guess-" + std::to_string(i));
    }));
    standin.process.advanceClock(301);
    EXPECT_EQ(signIn("alice@example.com", "alice-password-1").first, 200);

    // One client: wrong sign-ins spread over many addresses close it for every account.
    EXPECT_TRUE(refusedAfterGuesses("bob@example.com", "bob-password-1", [](int i) {
        return std::make_pair("guess" + std::to_string(i) + "@example.com", std::string("password"));
    }));
}

TEST_F(StandinAttackTest, AnotherUsersRecordIsOnlyTheReferrersName)
{
    startShipped();
    const std::string alice = "11111111-1111-4111-8111-111111111111",
                      bob = "22222222-2222-4222-8222-222222222222",
                      cara = "33333333-3333-4333-8333-333333333333";
    auto tokenOf = [&](const std::string& email, const std::string& password) {
        httplib::Client http = applicationClient(port);
        auto r = http.Post("/auth/v1/token?grant_type=password", anonHeaders(),
                           Json{{"email", email}, {"password", password}}.dump(), "application/json");
        return r && r->status == 200 ? Json::parse(r->body).value("access_token", "") : "";
    };
    const std::string aliceToken = tokenOf("alice@example.com", "alice-password-1");
    const std::string bobToken = tokenOf("bob@example.com", "bob-password-1");
    ASSERT_FALSE(aliceToken.empty());
    ASSERT_FALSE(bobToken.empty());
    struct Case
    {
        const char* what;
        const std::string& token;
        const std::string& asked;
        int status;
        Json body; // null: not compared
    };
    const Case cases[] = {
        {"Bob asks for his referrer", bobToken, alice, 200,
         Json{{"id", alice}, {"first_name", "Alice"}, {"last_name", "Archer"}}},
        {"Alice asks for a user she referred", aliceToken, bob, 404, Json()},
        {"Bob asks for another user his referrer referred", bobToken, cara, 404, Json()},
        {"Alice asks for herself", aliceToken, alice, 200,
         Json{{"id", alice},
              {"first_name", "Alice"},
              {"last_name", "Archer"},
              {"email", "alice@example.com"},
              {"is_affiliate", true}}},
    };
    httplib::Client http = applicationClient(port);
    for (const Case& c : cases) {
        auto r = http.Post("/functions/v1/get-user-by-id",
                           {{"apikey", standin.anonKey}, {"Authorization", "Bearer " + c.token}},
                           Json{{"userId", c.asked}}.dump(), "application/json");
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        if (!c.body.is_null()) {
            EXPECT_EQ(Json::parse(r->body, nullptr, false), c.body) << c.what;
        }
        EXPECT_EQ(r->body.find("@example.com") != std::string::npos,
                  c.asked == alice && c.token == aliceToken)
            << c.what;
    }
}

} // namespace
} // namespace tarrow::test
