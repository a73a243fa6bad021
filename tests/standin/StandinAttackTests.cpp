// Attacks any process on the machine can make on the application's own stand-in: while they go
// on, the application's sign-in, table queries and styler calls are answered, and once they stop
// the stand-in's memory comes back to where it was.
#include "HostileClient.h"
#include "StandinProcess.h"
#include "support/TestHelpers.h"

#include <QElapsedTimer>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

namespace tarrow::test {
namespace {

using Json = nlohmann::ordered_json;

// A JSON object of that many distinct members.
std::string wideObject(int members)
{
    std::string out = "{";
    for (int i = 0; i < members; ++i)
        out += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return out + "}";
}

class StandinAttackTest : public ::testing::Test
{
protected:
    void start(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARROW_STANDIN_SPEECH_KEY"), QStringLiteral("standin-speech-key"));
        standin.setEnvironment(environment);
        standin.setExtraArguments(arguments);
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        port = standin.port();
        ASSERT_EQ(applicationRequestsFail(port), "");
        if (arguments.contains(QStringLiteral("--no-control"))) {
            ASSERT_TRUE(speechModelLoaded(port));
        }
        startMb = residentMb(standin.pid());
        ASSERT_GT(startMb, 0);
    }

    // Runs the attackers on threads of their own and makes the application's requests until they
    // are done (a few rounds at least): every round must be answered.
    void whileAttacking(const std::vector<std::function<void()>>& attackers, const char* what)
    {
        std::atomic<int> running{int(attackers.size())};
        std::vector<std::thread> threads;
        for (const auto& attack : attackers)
            threads.emplace_back([&running, attack] {
                attack();
                --running;
            });
        QElapsedTimer asking;
        asking.start();
        qint64 slowest = 0;
        for (int round = 0; (running > 0 || round < 3) && asking.elapsed() < 150000; ++round) {
            QElapsedTimer one;
            one.start();
            EXPECT_EQ(applicationRequestsFail(port), "") << what << ", round " << round;
            slowest = std::max(slowest, one.elapsed());
            peakMb = std::max(peakMb, residentMb(standin.pid()));
        }
        for (auto& t : threads)
            t.join();
        // A figure for the record, not a limit: the machine may be loaded.
        std::cout << what << ": the slowest round of the application's three requests took " << slowest
                  << " ms\n";
    }

    // Memory freed after an attack may take a moment to go back to the system.
    void expectMemoryReturns(const char* what)
    {
        long now = 0;
        const bool back = waitUntil(
            [&] {
                now = residentMb(standin.pid());
                return now - startMb < 64;
            },
            40000);
        EXPECT_TRUE(back) << what << ": " << startMb << " MB before, " << now << " MB after";
        std::cout << what << ": resident " << startMb << " MB before, at least " << peakMb << " MB during, "
                  << now << " MB after\n";
    }

    StandinProcess standin;
    int port = 0;
    long startMb = 0;
    long peakMb = 0;
};

TEST_F(StandinAttackTest, WideObjectsStallNoRoute)
{
    start({QStringLiteral("--no-control")});
    const std::string wide = wideObject(60000);
    auto sending = [&](const std::string& path, const httplib::Headers& headers) {
        return [this, &wide, path, headers] {
            httplib::Client http("127.0.0.1", port);
            http.set_read_timeout(150, 0);
            auto r = http.Post(path, headers, wide, "application/json");
            ASSERT_TRUE(r) << path;
            EXPECT_GE(r->status, 400) << path;
        };
    };
    whileAttacking({sending("/api/v1/auth/signup", {}), sending("/rest/v1/error_logs", kAnonHeaders),
                    sending("/functions/v1/submit-bug-report", kAnonHeaders)},
                   "wide objects");

    // Wider than anything the application sends, with the key: refused.
    httplib::Client http("127.0.0.1", port);
    auto r = http.Post("/rest/v1/error_logs", kAnonHeaders, wideObject(1001), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_TRUE(standin.isRunning());
}

TEST_F(StandinAttackTest, AWideSpeechMessageDelaysNoOtherDictation)
{
    start({QStringLiteral("--no-control")});
    auto open = [&](QWebSocket& socket) {
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/environments/production/websocket")
                                         .arg(standin.speechSocketPort())));
        request.setRawHeader("Authorization", "Api-Key standin-speech-key");
        socket.open(request);
        return waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    };
    QWebSocket hostile, dictation;
    ASSERT_TRUE(open(hostile));
    ASSERT_TRUE(open(dictation));
    hostile.sendTextMessage(QStringLiteral("{\"language\": \"en\"}"));
    hostile.sendTextMessage(QString::fromStdString(wideObject(60000)));
    ASSERT_TRUE(waitUntil([&] { return hostile.bytesToWrite() == 0; }, 10000));

    bool answered = false;
    QObject::connect(&dictation, &QWebSocket::textMessageReceived, [&](const QString& text) {
        answered = answered || text.contains(QStringLiteral("\"is_final\":true"));
    });
    dictation.sendTextMessage(QStringLiteral("{\"language\": \"en\"}"));
    dictation.sendBinaryMessage(QByteArray(1024, '\0'));
    dictation.sendTextMessage(QStringLiteral("{\"flush\": true}"));
    EXPECT_TRUE(waitUntil([&] { return answered; }, 8000));
    EXPECT_TRUE(standin.isRunning());
}

TEST_F(StandinAttackTest, RefusedBodiesLeaveNoMemoryBehind)
{
    start({QStringLiteral("--no-control")});
    const std::string body(15 * 1024 * 1024, ' ');
    struct Target
    {
        const char* path;
        httplib::Headers headers;
        int status;
    };
    const Target targets[] = {
        {"/rest/v1/error_logs", {}, 401},                                              // no key
        {"/auth/v1/token?grant_type=password", {{"apikey", "guessed-key"}}, 401},      // a wrong key
        {"/no/such/route", {}, 404},                                                   // nobody serves it
        {"/functions/v1/submit-bug-report", {{"Authorization", "Bearer a.b.c"}}, 401}, // a forged bearer
    };
    std::vector<std::function<void()>> attackers;
    for (int i = 0; i < 32; ++i)
        attackers.push_back([this, &body, target = targets[i % 4]] {
            httplib::Client http("127.0.0.1", port);
            http.set_read_timeout(60, 0);
            http.set_write_timeout(60, 0);
            for (int round = 0; round < 2; ++round) {
                auto r = http.Post(target.path, target.headers, body, "application/json");
                ASSERT_TRUE(r) << target.path;
                EXPECT_EQ(r->status, target.status) << target.path;
            }
        });
    whileAttacking(attackers, "refused bodies");
    expectMemoryReturns("refused bodies");
}

TEST_F(StandinAttackTest, SlowReadersHoldNoWorker)
{
    start({});
    // A reply of about 1 MB, more than the kernel keeps for a socket, for anyone with the anon key.
    Json rows = Json::array();
    for (int i = 0; i < 8; ++i)
        rows.push_back(Json{{"id", 1000 + i}, {"message", std::string(128 * 1024, 'a')}, {"active", true}});
    standin.seed(QStringLiteral("announcements"), rows);
    startMb = residentMb(standin.pid());

    constexpr int kReaders = 40;
    std::vector<int> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.push_back(connectTo(port, true, 4096));
        sendAll(readers.back(),
                "GET /rest/v1/announcements?select=* HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + kAnon +
                    "\r\nAuthorization: Bearer " + kAnon + "\r\n\r\n");
    }
    // The replies are built (under the state's lock, one by one) before the slow reading begins.
    QElapsedTimer building;
    building.start();
    for (int fd : readers) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, int(std::max<qint64>(0, 40000 - building.elapsed())));
    }
    // Each takes 32 KB every 4 s, until it is cut off (or 16 s have passed).
    std::vector<bool> cutOff(kReaders, false);
    auto reading = [&] {
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 16000 && std::count(cutOff.begin(), cutOff.end(), true) < kReaders) {
            for (int i = 0; i < kReaders; ++i) {
                char buf[32 * 1024];
                const ssize_t n = ::recv(readers[size_t(i)], buf, sizeof buf, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) cutOff[size_t(i)] = true;
            }
            for (int waited = 0; waited < 4000 && elapsed.elapsed() < 16000; waited += 100)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    whileAttacking({reading}, "slow readers");
    EXPECT_EQ(std::count(cutOff.begin(), cutOff.end(), true), kReaders);
    for (int fd : readers)
        ::close(fd);
    expectMemoryReturns("slow readers");
}

TEST_F(StandinAttackTest, LargeSelectsHoldUpNoOtherRequest)
{
    start({});
    // About 5 MB of rows for anyone with the anon key, asked for by many clients at once.
    Json rows = Json::array();
    for (int i = 0; i < 40; ++i)
        rows.push_back(Json{{"id", 1000 + i}, {"message", std::string(128 * 1024, 'a')}, {"active", true}});
    standin.seed(QStringLiteral("announcements"), rows);
    startMb = residentMb(standin.pid());
    // Fewer clients than workers: what they hold up is the state's lock, not the workers.
    std::vector<std::function<void()>> attackers;
    for (int i = 0; i < 24; ++i)
        attackers.push_back([this] {
            httplib::Client http("127.0.0.1", port);
            http.set_read_timeout(120, 0);
            for (int round = 0; round < 2; ++round) {
                auto r = http.Get("/rest/v1/announcements?select=*", kAnonHeaders);
                ASSERT_TRUE(r);
                EXPECT_EQ(r->status, 200);
                EXPECT_GT(r->body.size(), 40u * 128 * 1024);
            }
        });
    whileAttacking(attackers, "large selects");
    expectMemoryReturns("large selects");
}

TEST_F(StandinAttackTest, RequestsWhoseClientsLeftWhileQueuedAreNotServed)
{
    start({});
    // Every worker busy for a while with a late reply.
    StandinProcess::Fault late;
    late.path = QStringLiteral("/rest/v1/app_versions");
    late.delayMs = 3000;
    standin.setFault(late);
    std::vector<int> holding;
    for (int i = 0; i < 32; ++i) {
        holding.push_back(connectTo(port));
        sendAll(holding.back(), "GET /rest/v1/app_versions HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + kAnon +
                                    "\r\nAuthorization: Bearer " + kAnon + "\r\n\r\n");
    }
    // Requests that wait for a worker, from clients that give up at once.
    for (int i = 0; i < 10; ++i) {
        const int fd = connectTo(port);
        sendAll(fd, "GET /rest/v1/announcements HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + kAnon +
                        "\r\nAuthorization: Bearer " + kAnon + "\r\n\r\n");
        ::close(fd);
    }
    for (int fd : holding) {
        EXPECT_EQ(replyStatus(fd, 20000), 200);
        ::close(fd);
    }
    standin.clearFaults();
    EXPECT_TRUE(applicationIsServed(port));
    EXPECT_TRUE(standin.requestsTo(QStringLiteral("/rest/v1/announcements")).empty());
}

TEST_F(StandinAttackTest, TheApplicationsKeptAliveConnectionOutlivesAFlood)
{
    start({QStringLiteral("--no-control")});
    const std::string request =
        "GET /rest/v1/app_versions?select=* HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + kAnon +
        "\r\nAuthorization: Bearer " + kAnon + "\r\n\r\n";
    const int application = connectTo(port);
    sendAll(application, request);
    ASSERT_EQ(replyStatus(application, 5000), 200);

    std::vector<int> flood;
    for (int i = 0; i < 2100; ++i)
        flood.push_back(connectTo(port, false));
    EXPECT_TRUE(applicationIsServed(port)); // also a new connection of the application's
    sendAll(application, request);
    EXPECT_EQ(replyStatus(application, 5000), 200);
    ::close(application);
    for (int fd : flood)
        ::close(fd);
}

TEST_F(StandinAttackTest, PasswordGuessesRunIntoTheSignInLimit)
{
    start({QStringLiteral("--auth-limits")});
    httplib::Client http("127.0.0.1", port);
    auto signIn = [&](const std::string& email, const std::string& password) {
        auto r = http.Post("/auth/v1/token?grant_type=password", kAnonHeaders,
                           Json{{"email", email}, {"password", password}}.dump(), "application/json");
        return r ? std::make_pair(r->status, Json::parse(r->body, nullptr, false))
                 : std::make_pair(0, Json());
    };
    const Json limited{
        {"code", 429}, {"error_code", "over_request_rate_limit"}, {"msg", "Request rate limit reached"}};

    // One account: thirty wrong passwords, then not even the right one, until the limit refills.
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(signIn("alice@example.com", "guess-" + std::to_string(i)).first, 400);
    EXPECT_EQ(signIn("alice@example.com", "alice-password-1"), std::make_pair(429, limited));
    standin.advanceClock(301);
    EXPECT_EQ(signIn("alice@example.com", "alice-password-1").first, 200);

    // One client: thirty wrong sign-ins spread over many addresses close it for every account.
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(signIn("guess" + std::to_string(i) + "@example.com", "password").first, 400);
    EXPECT_EQ(signIn("bob@example.com", "bob-password-1"), std::make_pair(429, limited));
}

TEST_F(StandinAttackTest, AnotherUsersRecordIsOnlyTheReferrersName)
{
    start({});
    const std::string alice = "11111111-1111-4111-8111-111111111111",
                      bob = "22222222-2222-4222-8222-222222222222",
                      cara = "33333333-3333-4333-8333-333333333333";
    auto tokenOf = [&](const std::string& email, const std::string& password) {
        httplib::Client http("127.0.0.1", port);
        auto r = http.Post("/auth/v1/token?grant_type=password", kAnonHeaders,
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
    httplib::Client http("127.0.0.1", port);
    for (const Case& c : cases) {
        auto r = http.Post("/functions/v1/get-user-by-id",
                           {{"apikey", kAnon}, {"Authorization", "Bearer " + c.token}},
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
