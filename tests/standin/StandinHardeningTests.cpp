// The stand-in against hostile local clients: what any process on the machine can send to the
// application's offline backend must neither crash it, swell it, lock the application out nor
// sign anyone in.
#include "HostileClient.h"
#include "StandinProcess.h"
#include "support/TestHelpers.h"

#include <QElapsedTimer>
#include <QFile>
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
    EXPECT_LT(residentMb(standin.pid()) - before, 200);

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
    EXPECT_LT(residentMb(standin.pid()) - beforeFrames, 60);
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

} // namespace
} // namespace tarrow::test
