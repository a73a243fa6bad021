// What the stand-in answers to what it cannot use: a body of the wrong shape is refused with 400 on
// every route (never 500), an array past its cap and a negative limit or offset too, and a data file
// that cannot be written (a full disk) is named as such. Replies on loopback go out uncompressed.
#include "HostileClient.h"
#include "StandinProcess.h"
#include "support/TestHelpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <sys/resource.h>

namespace tarrow::test::answers {
namespace {

using Json = nlohmann::ordered_json;

const std::string kAlice = "11111111-1111-4111-8111-111111111111";

class StandinAnswersTest : public ::testing::Test
{
protected:
    void start(const QStringList& options = {})
    {
        standin.setExtraArguments(options);
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    }

    std::string aliceToken()
    {
        httplib::Client http = applicationClient(standin.port());
        auto r = http.Post("/auth/v1/token?grant_type=password", kAnonHeaders,
                           Json{{"email", "alice@example.com"}, {"password", "alice-password-1"}}.dump(),
                           "application/json");
        return r && r->status == 200 ? Json::parse(r->body).value("access_token", "") : "";
    }

    StandinProcess standin;
};

TEST_F(StandinAnswersTest, EveryRouteRefusesABodyOfTheWrongShapeWith400)
{
    start();
    const std::string token = aliceToken();
    ASSERT_FALSE(token.empty());
    const httplib::Headers alice{{"apikey", kAnon}, {"Authorization", "Bearer " + token}};
    const httplib::Headers speech{{"Authorization", "Api-Key standin-speech-key"}};
    struct Route
    {
        const char* method;
        std::string path;
        httplib::Headers headers;
        bool takesArrays = false; // a bulk insert: an array of rows is its own shape
    };
    const Route routes[] = {
        {"POST", "/auth/v1/token?grant_type=password", kAnonHeaders},
        {"POST", "/auth/v1/token?grant_type=refresh_token", kAnonHeaders},
        {"POST", "/auth/v1/token?grant_type=pkce", kAnonHeaders},
        {"POST", "/auth/v1/otp", kAnonHeaders},
        {"POST", "/auth/v1/verify", kAnonHeaders},
        {"POST", "/auth/v1/signup", kAnonHeaders},
        {"POST", "/auth/v1/recover", kAnonHeaders},
        {"PUT", "/auth/v1/user", alice},
        {"PATCH", "/rest/v1/users?id=eq." + kAlice, alice},
        {"POST", "/rest/v1/error_logs", alice, true},
        {"POST", "/rest/v1/rpc/get_user_referrals", alice},
        {"POST", "/functions/v1/get-user-by-id", alice},
        {"POST", "/functions/v1/submit-bug-report", alice},
        {"POST", "/api/v1/auth/signup", {}},
        {"POST", "/api/v1/referrals/send-email-invite", alice},
        {"POST", "/llm/normal", alice},
        {"POST", "/api/v1/llm/email", alice},
        {"POST", "/environments/production/predict", speech},
        {"POST", "/__control/seed", {}},
        {"POST", "/__control/auth-user", {}},
        {"POST", "/__control/oauth-identity", {}},
        {"POST", "/__control/clock", {}},
        {"POST", "/__control/fault", {}},
        {"POST", "/__control/speech", {}},
    };
    const std::string bodies[] = {"[]", "[{}]", "\"x\"", "1", "null", "true"};
    httplib::Client http = applicationClient(standin.port());
    for (const Route& route : routes)
        for (const std::string& body : bodies) {
            if (route.takesArrays && body[0] == '[') continue;
            httplib::Request req;
            req.method = route.method;
            req.path = route.path;
            req.headers = route.headers;
            req.body = body;
            req.set_header("Content-Type", "application/json");
            auto r = http.send(req);
            ASSERT_TRUE(r) << route.method << " " << route.path << " " << body;
            EXPECT_EQ(r->status, 400) << route.method << " " << route.path << " " << body << ": " << r->body;
        }
    EXPECT_TRUE(standin.isRunning());
}

// Arrays have a cap as objects have: MessagePack declares an array's length before its items, and a
// million nils are refused before any is read. The longest array the application sends (a user's
// dictionary) fits.
TEST_F(StandinAnswersTest, AnArrayPastItsCapIsRefused)
{
    start();
    const std::string token = aliceToken();
    const httplib::Headers alice{{"apikey", kAnon}, {"Authorization", "Bearer " + token}};
    httplib::Client http = applicationClient(standin.port());
    auto glossary = [&](int terms) {
        Json list = Json::array();
        for (int i = 0; i < terms; ++i)
            list.push_back("t" + std::to_string(i));
        auto r = http.Patch("/rest/v1/users?id=eq." + kAlice, alice, Json{{"glossary", list}}.dump(),
                            "application/json");
        return r ? r->status : 0;
    };
    EXPECT_EQ(glossary(10000), 204);
    EXPECT_EQ(glossary(10001), 400);

    std::string nils = {char(0xdd), char(0x00), char(0x0f), char(0x42), char(0x40)}; // 1,000,000 items
    nils.append(1000000, char(0xc0));
    auto r = http.Post("/environments/production/predict", {{"Authorization", "Api-Key standin-speech-key"}},
                       nils, "application/x-msgpack");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
}

TEST_F(StandinAnswersTest, ANegativeLimitOrOffsetIsRefusedAsPostgrestRefusesIt)
{
    start();
    httplib::Client http = applicationClient(standin.port());
    const std::pair<std::string, int> cases[] = {
        {"limit=-1", 400}, {"offset=-5", 400}, {"limit=abc", 400}, {"limit=", 400},
        {"limit=1", 200},  {"offset=1", 200},  {"limit=0", 200},
    };
    for (const auto& [query, status] : cases) {
        auto r = http.Get("/rest/v1/app_versions?select=*&" + query, kAnonHeaders);
        ASSERT_TRUE(r) << query;
        EXPECT_EQ(r->status, status) << query << ": " << r->body;
        if (status == 400) {
            EXPECT_EQ(Json::parse(r->body).value("code", ""), "PGRST100") << query;
        }
    }
}

// Compressing a reply for a client on the same machine costs CPU and saves nothing.
TEST_F(StandinAnswersTest, RepliesOnLoopbackGoOutUncompressed)
{
    start();
    httplib::Client http = applicationClient(standin.port());
    http.set_decompress(false);
    for (const char* accepted : {"br", "gzip, deflate", "gzip, deflate, br"}) {
        httplib::Headers headers = kAnonHeaders;
        headers.emplace("Accept-Encoding", accepted);
        auto r = http.Get("/rest/v1/app_versions?select=*", headers);
        ASSERT_TRUE(r) << accepted;
        EXPECT_EQ(r->status, 200) << accepted;
        EXPECT_FALSE(r->has_header("Content-Encoding"))
            << accepted << ": " << r->get_header_value("Content-Encoding");
        EXPECT_TRUE(Json::parse(r->body, nullptr, false).is_array()) << accepted;
    }
}

// A data file that can no longer grow (a full disk, shown here by a file-size limit the program
// inherits) makes a sign-in fail with a reason the application names, not an internal error.
TEST_F(StandinAnswersTest, ASignInOnAFullDiskSaysSo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("offline-backend.sqlite"));
    start({QStringLiteral("--no-control"), QStringLiteral("--data"), file});
    ASSERT_FALSE(aliceToken().empty());
    standin.stop();

    // Writes past 64 KB fail (EFBIG instead of the signal); the file is larger, so every write to
    // it once its log is full fails.
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    QString error;
    const bool started = standin.start(&error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(started) << error.toStdString();
    EXPECT_FALSE(standin.startOutput().contains("storage ")) << standin.startOutput().toStdString();

    httplib::Client http = applicationClient(standin.port());
    std::optional<httplib::Result> last;
    for (int i = 0; i < 40; ++i) {
        last.emplace(http.Post("/auth/v1/token?grant_type=password", kAnonHeaders,
                               Json{{"email", "alice@example.com"}, {"password", "alice-password-1"}}.dump(),
                               "application/json"));
        if (!*last || (*last)->status != 200) break;
    }
    ASSERT_TRUE(last && *last);
    EXPECT_EQ((*last)->status, 500);
    const Json body = Json::parse((*last)->body, nullptr, false);
    EXPECT_EQ(body.value("error_code", ""), "offline_storage_failed") << (*last)->body;
    EXPECT_NE(body.value("msg", ""), "");
    EXPECT_TRUE(standin.isRunning());
}

} // namespace
} // namespace tarrow::test::answers
