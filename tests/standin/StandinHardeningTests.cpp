// The stand-in against hostile local clients: what any process on the machine can send to the
// application's offline backend must neither crash it, swell it, lock the application out nor
// sign anyone in.
#include "HostileClient.h"
#include "StandinProcess.h"
#include "support/TestHelpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QWebSocket>
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <thread>
#include <vector>

namespace tarrow::test {
namespace {

using Json = nlohmann::ordered_json;

std::string nested(char open, char close, int depth, const std::string& inner = "1")
{
    return std::string(size_t(depth), open) + inner + std::string(size_t(depth), close);
}

class StandinHardeningTest : public ::testing::Test
{
protected:
    void start(const QStringList& arguments = {})
    {
        standin.setExtraArguments(arguments);
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    }

    std::string signIn(const std::string& email, const std::string& password)
    {
        httplib::Client http("127.0.0.1", standin.port());
        auto r = http.Post("/auth/v1/token?grant_type=password", kAnonHeaders,
                           Json{{"email", email}, {"password", password}}.dump(), "application/json");
        return r && r->status == 200 ? Json::parse(r->body).value("access_token", "") : "";
    }

    bool openSpeechSocket(QWebSocket& socket, const QByteArray& key)
    {
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/environments/production/websocket")
                                         .arg(standin.speechSocketPort())));
        request.setRawHeader("Authorization", "Api-Key " + key);
        socket.open(request);
        return waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }

    StandinProcess standin;
};

TEST_F(StandinHardeningTest, DeeplyNestedInputIsRefusedAndNothingCrashes)
{
    start();
    const int port = standin.port();
    const std::string alice = signIn("alice@example.com", "alice-password-1");
    ASSERT_FALSE(alice.empty());
    const httplib::Headers aliceHeaders{{"apikey", kAnon}, {"Authorization", "Bearer " + alice}};
    // MessagePack: fixarray of one element, 100,000 times, around a nil.
    std::string deepPack(100000, char(0x91));
    deepPack += char(0xc0);

    struct Case
    {
        const char* what;
        std::function<httplib::Result(httplib::Client&)> send;
        int status;
    };
    const Case cases[] = {
        {"JSON arrays without a key, through the request log",
         [&](httplib::Client& c) {
             return c.Post("/auth/v1/token?grant_type=password", nested('[', ']', 50000), "application/json");
         },
         401},
        {"JSON arrays with the key",
         [&](httplib::Client& c) {
             return c.Post("/auth/v1/token?grant_type=password", kAnonHeaders, nested('[', ']', 50000),
                           "application/json");
         },
         400},
        {"a glossary the user owns",
         [&](httplib::Client& c) {
             return c.Patch("/rest/v1/users?id=eq.11111111-1111-4111-8111-111111111111", aliceHeaders,
                            "{\"glossary\":" + nested('[', ']', 100000) + "}", "application/json");
         },
         400},
        {"a MessagePack body to predict",
         [&](httplib::Client& c) {
             return c.Post("/environments/production/predict",
                           {{"Authorization", "Api-Key standin-speech-key"}}, deepPack,
                           "application/x-msgpack");
         },
         400},
        {"a glossary nested as deep as real ones may",
         [&](httplib::Client& c) {
             return c.Patch("/rest/v1/users?id=eq.11111111-1111-4111-8111-111111111111", aliceHeaders,
                            "{\"glossary\":" + nested('[', ']', 100, "\"Tarrow\"") + "}", "application/json");
         },
         204},
    };
    for (const Case& c : cases) {
        httplib::Client http("127.0.0.1", port);
        http.set_read_timeout(10, 0);
        auto r = c.send(http);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        ASSERT_TRUE(standin.isRunning()) << c.what;
    }

    // The streaming endpoint's metadata: the connection is refused, the program lives on.
    QWebSocket socket;
    ASSERT_TRUE(openSpeechSocket(socket, "standin-speech-key"));
    bool closed = false;
    QObject::connect(&socket, &QWebSocket::disconnected, [&] { closed = true; });
    socket.sendTextMessage(QString::fromStdString("{\"m\":" + nested('[', ']', 100000) + "}"));
    EXPECT_TRUE(waitUntil([&] { return closed; }, 10000));
    EXPECT_EQ(socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_TRUE(standin.isRunning());
    EXPECT_TRUE(applicationIsServed(port));
}

TEST_F(StandinHardeningTest, WhatClientsSendDoesNotSwellTheApplicationsStandIn)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARROW_STANDIN_SPEECH_KEY"), QStringLiteral("standin-speech-key"));
    standin.setEnvironment(environment);
    start({QStringLiteral("--no-control")});
    const int port = standin.port();
    ASSERT_TRUE(applicationIsServed(port));
    ASSERT_TRUE(speechModelLoaded(port)) << "no recording, but not refused before the model was asked";
    const long before = residentMb(standin.pid());
    ASSERT_GT(before, 0);

    // Four refused 15 MB bodies (no key): nobody can read a log here, so none is kept.
    std::string ones = "[1";
    while (ones.size() < 15 * 1024 * 1024)
        ones += ",1";
    ones += "]";
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(20, 0);
    for (int i = 0; i < 4; ++i) {
        auto r = http.Post("/rest/v1/error_logs", ones, "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 401);
    }
    if (kResidentSizesHold) EXPECT_LT(residentMb(standin.pid()) - before, 200);

    // A chunked body past the cap is refused before it is all taken, also with the key.
    const int fd = connectTo(port);
    timeval bounded{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bounded, sizeof bounded);
    sendAll(fd, "POST /rest/v1/error_logs HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                "apikey: " +
                    kAnon + "\r\nTransfer-Encoding: chunked\r\n\r\n");
    const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
    for (int i = 0; i < 40; ++i)
        sendAll(fd, chunk);
    sendAll(fd, "0\r\n\r\n");
    const int status = replyStatus(fd, 10000);
    EXPECT_TRUE(status == 413 || status == 0) << status; // refused, or cut off while still sending
    ::close(fd);

    // Eleven 10 MB text frames on the speech socket: the first ends the connection, none is kept.
    const long beforeFrames = residentMb(standin.pid());
    QWebSocket socket;
    ASSERT_TRUE(openSpeechSocket(socket, "standin-speech-key"));
    bool closed = false;
    QObject::connect(&socket, &QWebSocket::disconnected, [&] { closed = true; });
    socket.sendTextMessage(QStringLiteral("{\"language\": \"en\"}"));
    const QString frame(10 * 1024 * 1024, QLatin1Char('a'));
    for (int i = 0; i < 11 && !closed; ++i) {
        socket.sendTextMessage(frame);
        waitUntil([&] { return closed || socket.bytesToWrite() == 0; }, 10000);
    }
    EXPECT_TRUE(waitUntil([&] { return closed; }, 10000));
    if (kResidentSizesHold) EXPECT_LT(residentMb(standin.pid()) - beforeFrames, 60);
    EXPECT_TRUE(standin.isRunning());
    EXPECT_TRUE(applicationIsServed(port));
}

// Clients that trickle their headers or just hold connections open: the application's own
// requests are still answered, and the trickling ones are cut off.
TEST_F(StandinHardeningTest, SlowAndIdleClientsDoNotLockOutTheApplication)
{
    start({QStringLiteral("--no-control")});
    const int port = standin.port();

    std::vector<int> idle;
    for (int i = 0; i < 3000; ++i)
        idle.push_back(connectTo(port, false));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(applicationIsServed(port)) << "beside idle connections, request " << i;
    for (int fd : idle)
        ::close(fd);

    std::vector<int> slow;
    for (int i = 0; i < 100; ++i) {
        slow.push_back(connectTo(port));
        sendAll(slow.back(), "GET /rest/v1/app_versions HTTP/1.1\r\n");
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            for (int fd : slow)
                ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
            for (int i = 0; i < 10 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(applicationIsServed(port)) << "beside slow clients, request " << i;
    // Still trickling, each is answered 408 or closed once its time is up.
    int cutOff = 0;
    QElapsedTimer waited;
    waited.start();
    for (int fd : slow) {
        char buf[256];
        for (pollfd p{fd, POLLIN, 0};
             ::poll(&p, 1, int(std::max<qint64>(0, 12000 - waited.elapsed()))) > 0;) {
            if (::recv(fd, buf, sizeof buf, 0) <= 0) {
                ++cutOff;
                break;
            }
        }
    }
    done = true;
    trickle.join();
    for (int fd : slow)
        ::close(fd);
    EXPECT_EQ(cutOff, 100);
}

TEST_F(StandinHardeningTest, TheApplicationsStandInSignsNobodyInUnasked)
{
    standin.setWellKnownKey(false);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARROW_STANDIN_ANON_KEY"), QStringLiteral("run-anon-key"));
    standin.setEnvironment(environment);
    start({QStringLiteral("--no-control")});
    httplib::Client http("127.0.0.1", standin.port());

    // Keys of the run only: the well-known ones open nothing, a key not handed over is random.
    EXPECT_TRUE(applicationIsServed(standin.port(), "run-anon-key"));
    EXPECT_FALSE(applicationIsServed(standin.port(), kAnon));
    auto predict = http.Post("/environments/production/predict",
                             {{"Authorization", "Api-Key standin-speech-key"}}, "", "application/x-msgpack");
    ASSERT_TRUE(predict);
    EXPECT_EQ(predict->status, 401);

    // A project without OAuth providers: no code to trade, whatever the verifier.
    for (const char* provider : {"google", "apple", "workos"}) {
        auto r =
            http.Get(std::string("/auth/v1/authorize?provider=") + provider +
                     "&connection=conn_1&redirect_to=tarrow%3A%2F%2Flogin-callback&code_challenge_method=s256"
                     "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
        ASSERT_TRUE(r) << provider;
        EXPECT_EQ(r->status, 400) << provider;
        EXPECT_EQ(Json::parse(r->body, nullptr, false).value("msg", ""),
                  "Unsupported provider: Provider is not enabled")
            << provider;
    }
}

TEST_F(StandinHardeningTest, OneTimeCodesCannotBeGuessedOrRequestedInBulk)
{
    start({QStringLiteral("--auth-limits")});
    httplib::Client http("127.0.0.1", standin.port());
    auto otp = [&](const std::string& email) {
        auto r = http.Post("/auth/v1/otp", kAnonHeaders, Json{{"email", email}}.dump(), "application/json");
        return r ? std::make_pair(r->status, Json::parse(r->body, nullptr, false))
                 : std::make_pair(0, Json());
    };
    auto verify = [&](const std::string& token) {
        auto r = http.Post("/auth/v1/verify", kAnonHeaders,
                           Json{{"email", "alice@example.com"}, {"token", token}, {"type", "email"}}.dump(),
                           "application/json");
        return r ? r->status : 0;
    };
    auto liveCode = [&] {
        return standin.mail(QStringLiteral("alice@example.com")).back()["token"].get<std::string>();
    };

    ASSERT_EQ(otp("alice@example.com").first, 200);
    const auto again = otp("alice@example.com");
    EXPECT_EQ(again.first, 429);
    EXPECT_EQ(again.second.value("error_code", ""), "over_email_send_rate_limit");

    // A few wrong guesses and the code is gone, also for the one who holds it.
    const std::string first = liveCode();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(verify(first == "000000" ? "000001" : "000000"), 403);
    EXPECT_EQ(verify(first), 403);

    // A minute later a new code may be sent; only the newest one is valid.
    standin.advanceClock(61);
    ASSERT_EQ(otp("alice@example.com").first, 200);
    const std::string second = liveCode();
    standin.advanceClock(61);
    ASSERT_EQ(otp("alice@example.com").first, 200);
    if (second != liveCode()) {
        EXPECT_EQ(verify(second), 403);
    }
    EXPECT_EQ(verify(liveCode()), 200);

    // Codes for ever new addresses run into the service's hourly limit.
    int refused = 0;
    for (int i = 0; i < 40; ++i)
        refused += otp("guess" + std::to_string(i) + "@example.com").first == 429;
    EXPECT_GE(refused, 10);
}

TEST_F(StandinHardeningTest, InvalidUtf8InAQueryIsABadRequest)
{
    start();
    httplib::Client http("127.0.0.1", standin.port());
    const std::string alice = signIn("alice@example.com", "alice-password-1");
    const httplib::Headers headers{{"apikey", kAnon}, {"Authorization", "Bearer " + alice}};
    for (const char* query : {"select=%FF%FE", "%C3%28=eq.x", "id=eq.%FF", "first_name=in.(%E2%82)"}) {
        auto r = http.Get(std::string("/rest/v1/users?") + query, headers);
        ASSERT_TRUE(r) << query;
        EXPECT_EQ(r->status, 400) << query;
        const Json body = Json::parse(r->body, nullptr, false);
        EXPECT_TRUE(body.contains("code") && body.contains("message") && body.contains("details") &&
                    body.contains("hint"))
            << query << ": " << r->body;
    }
}

// Anyone with the anon key may write the error log: a row is small or refused, big bodies are
// refused before they are read, the log keeps its newest rows only, and the application is served
// all the while.
TEST_F(StandinHardeningTest, AWriteOnlyLogTakesBoundedRowsAndKeepsOnlyTheNewest)
{
    start();
    const int port = standin.port();
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(20, 0);
    auto insert = [&](const Json& rows) {
        auto r = http.Post("/rest/v1/error_logs", kAnonHeaders, rows.dump(), "application/json");
        return r ? r->status : 0;
    };
    const std::string huge(15 * 1024 * 1024, 'x');
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(insert(Json{{"error", huge}}), 413) << i;
        EXPECT_TRUE(applicationIsServed(port)) << i;
    }
    struct Case
    {
        std::size_t bytes;
        int status;
    };
    for (const Case c : {Case{60 * 1024, 201}, Case{70 * 1024, 413}, Case{900 * 1024, 413}})
        EXPECT_EQ(insert(Json{{"error", std::string(c.bytes, 'e')}}), c.status) << c.bytes;

    Json many = Json::array();
    for (int i = 0; i < 1500; ++i)
        many.push_back(Json{{"error", "row-" + std::to_string(i)}});
    ASSERT_EQ(insert(many), 201);
    const Json kept = standin.rows(QStringLiteral("error_logs"));
    ASSERT_EQ(kept.size(), 1000u);
    EXPECT_EQ(kept.front()["error"], "row-500");
    EXPECT_EQ(kept.back()["error"], "row-1499");
}

// CPU time the process has used, in clock ticks: the work it did, whatever else the machine runs.
long long cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

// Password sign-ins against a data file (whose hashes have the full cost).
class StandinSignInTest : public StandinHardeningTest
{
protected:
    void SetUp() override { start({QStringLiteral("--data"), dir.filePath(QStringLiteral("data.sqlite"))}); }

    int signInStatus(httplib::Client& http, const std::string& email, const std::string& password)
    {
        auto r = http.Post("/auth/v1/token?grant_type=password", kAnonHeaders,
                           Json{{"email", email}, {"password", password}}.dump(), "application/json");
        return r ? r->status : 0;
    }

    QTemporaryDir dir;
};

// The password hash takes a tenth of a second or more: run under the backend's one lock, every
// sign-in held up all other requests for that long. While sign-ins run back to back, plain reads
// go on many times over.
TEST_F(StandinSignInTest, PasswordChecksHoldUpNoOtherRequest)
{
    constexpr int signInsPerThread = 4;
    std::atomic<int> signIns{0}, running{2}, reads{0};
    std::vector<std::thread> signing;
    for (int t = 0; t < 2; ++t)
        signing.emplace_back([&] {
            httplib::Client http("127.0.0.1", standin.port());
            for (int i = 0; i < signInsPerThread; ++i)
                if (signInStatus(http, "alice@example.com", "alice-password-1") == 200) ++signIns;
            --running;
        });
    httplib::Client reader("127.0.0.1", standin.port());
    while (running > 0) {
        auto r = reader.Get("/rest/v1/app_versions?select=id", kAnonHeaders);
        ASSERT_TRUE(r && r->status == 200);
        if (running > 0) ++reads;
    }
    for (auto& t : signing)
        t.join();
    ASSERT_EQ(signIns, 2 * signInsPerThread);
    // Under the lock a read got in only between two hashes: about one per sign-in.
    EXPECT_GE(reads, 8 * signIns) << reads << " reads beside " << signIns << " sign-ins";
    std::cout << reads << " reads beside " << signIns << " sign-ins\n";
}

// An unknown address was refused without a hash (2 ms against 119 ms), which told anyone which
// addresses have an account. Both refusals now cost the backend the same work.
TEST_F(StandinSignInTest, ARefusalCostsTheSameWorkWhetherTheAccountExistsOrNot)
{
    httplib::Client http("127.0.0.1", standin.port());
    const qint64 pid = standin.pid();
    auto workOf = [&](const std::function<std::string(int)>& email) {
        const long long before = cpuTicks(pid);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(signInStatus(http, email(i), "wrong-password-" + std::to_string(i)), 400);
        return cpuTicks(pid) - before;
    };
    signInStatus(http, "nobody@example.com", "warm-up"); // the dummy hash is made once
    const long long wrong = workOf([](int) { return std::string("alice@example.com"); });
    const long long unknown = workOf([](int i) { return "nobody" + std::to_string(i) + "@example.com"; });
    ASSERT_GT(wrong, 0);
    EXPECT_GE(2 * unknown, wrong) << "CPU ticks: wrong password " << wrong << ", unknown address " << unknown;
}

// A right password for an unconfirmed address is hashed like any other guess: it counts against
// the sign-in limit (else it guesses for free).
TEST_F(StandinHardeningTest, ARightPasswordForAnUnconfirmedAddressCountsAgainstTheLimit)
{
    start({QStringLiteral("--auth-limits")});
    // A confirmed account's right password takes nothing from the limits.
    for (int i = 0; i < 35; ++i)
        ASSERT_FALSE(signIn("bob@example.com", "bob-password-1").empty()) << i;
    httplib::Client http("127.0.0.1", standin.port());
    int status = 0;
    int tries = 0;
    for (; tries < 40 && status != 429; ++tries) {
        auto r = http.Post("/auth/v1/token?grant_type=password", kAnonHeaders,
                           Json{{"email", "carol@example.com"}, {"password", "carol-password-1"}}.dump(),
                           "application/json");
        ASSERT_TRUE(r);
        status = r->status;
        if (status == 400) {
            EXPECT_EQ(Json::parse(r->body)["error_code"], "email_not_confirmed");
        }
    }
    EXPECT_EQ(status, 429);
    EXPECT_EQ(tries, 31);
}

// A write by key reads and writes its own row only: with 20,000 rows of another user in the table,
// writing one row costs about what it costs beside a handful (each write used to read and parse
// the whole table under the lock). Measured in the backend's CPU time, not on the clock.
TEST_F(StandinHardeningTest, AWriteByKeyCostsTheSameWhateverTheTableHolds)
{
    start();
    const std::string token = signIn("alice@example.com", "alice-password-1");
    ASSERT_FALSE(token.empty());
    const std::string alice = "11111111-1111-4111-8111-111111111111";
    const httplib::Headers headers{{"apikey", kAnon}, {"Authorization", "Bearer " + token}};
    httplib::Client http("127.0.0.1", standin.port());
    auto made = http.Post("/rest/v1/sessions", headers,
                          Json{{"user_id", alice}, {"device_id", "mine"}}.dump(), "application/json");
    ASSERT_TRUE(made && made->status == 201);
    const std::string id = standin.rows(QStringLiteral("sessions")).back()["id"];
    auto workOfWrites = [&] {
        const long long before = cpuTicks(standin.pid());
        for (int i = 0; i < 40; ++i) {
            auto r = http.Patch("/rest/v1/sessions?id=eq." + id, headers,
                                Json{{"transcript_count", i}}.dump(), "application/json");
            EXPECT_TRUE(r && r->status == 204);
        }
        return cpuTicks(standin.pid()) - before;
    };
    const long long few = workOfWrites();
    Json others = Json::array();
    for (int i = 0; i < 20000; ++i)
        others.push_back(Json{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                              {"user_id", "22222222-2222-4222-8222-222222222222"},
                              {"device_id", "device-of-bob-with-a-longer-name-" + std::to_string(i)},
                              {"app_version", "1.2.3"},
                              {"transcript_count", i}});
    standin.seed(QStringLiteral("sessions"), others);
    const long long many = workOfWrites();
    EXPECT_LE(many, 3 * few + 20) << "CPU ticks of 40 writes: " << few << " beside a few rows, " << many
                                  << " beside 20,000";
    auto r = http.Get("/rest/v1/sessions?select=transcript_count&id=eq." + id, headers);
    ASSERT_TRUE(r && r->status == 200);
    EXPECT_EQ(Json::parse(r->body), Json::parse(R"([{"transcript_count": 39}])"));
}

// A request its headers already refuse (no key, an unknown bearer) but whose body trickles in is
// answered that refusal once its time is up, not 408 as if only its slowness were wrong.
TEST_F(StandinHardeningTest, ASlowBodyGetsTheRefusalItsHeadersDecided)
{
    start({QStringLiteral("--no-control")});
    const std::string aliceToken = signIn("alice@example.com", "alice-password-1");
    ASSERT_FALSE(aliceToken.empty());
    struct Case
    {
        const char* what;
        std::string headers;
        int status;
    };
    const std::string body = R"({"device_id": "slow"})";
    const auto post = [&](const std::string& extra) {
        return "POST /rest/v1/sessions HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
               extra + "Content-Length: " + std::to_string(body.size() + 100) + "\r\n\r\n";
    };
    const Case cases[] = {
        {"no key", post("Authorization: Bearer " + kAnon + "\r\n"), 401},
        {"an unknown bearer", post("apikey: " + kAnon + "\r\nAuthorization: Bearer not.a.token\r\n"), 401},
        {"a good bearer", post("apikey: " + kAnon + "\r\nAuthorization: Bearer " + aliceToken + "\r\n"), 408},
    };
    std::vector<int> fds;
    for (const Case& c : cases) {
        fds.push_back(connectTo(standin.port()));
        sendAll(fds.back(), c.headers + body); // the rest of the body never comes
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
        EXPECT_EQ(replyStatus(fds[i], 60000), cases[i].status) << cases[i].what;
        ::close(fds[i]);
    }
}

} // namespace
} // namespace tarrow::test
