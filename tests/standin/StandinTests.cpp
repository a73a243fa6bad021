// The stand-in's own routes that no platform client covers: the product web API, the
// language-model middleware and the control endpoints.
#include "ProcessWakeups.h"
#include "StandinProcess.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

namespace tarrow::test {
namespace {

using Json = nlohmann::ordered_json;

class StandinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        // If the start fails, the ASSERT ends SetUp before `http` is made, and gtest skips the
        // test body.
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        http = std::make_unique<httplib::Client>("127.0.0.1", standin.port());
    }

    httplib::Headers bearer(const std::string& token)
    {
        // `Authorization` carries whatever token is given, while `apikey` always carries the anon
        // key. Signed-in calls and anonymous calls therefore differ only in the bearer value.
        return {{"Authorization", "Bearer " + token}, {"apikey", StandinProcess::anonKey().toStdString()}};
    }

    std::string signIn(const std::string& email, const std::string& password)
    {
        // Signing in is itself an anonymous call: the anon key is the bearer.
        auto r =
            http->Post("/auth/v1/token?grant_type=password", bearer(StandinProcess::anonKey().toStdString()),
                       Json{{"email", email}, {"password", password}}.dump(), "application/json");
        EXPECT_TRUE(r && r->status == 200);
        // With no reply or no `access_token`, this returns an empty string rather than throwing.
        // The EXPECT records the failure and the test goes on.
        return r ? Json::parse(r->body).value("access_token", "") : "";
    }

    std::pair<int, Json> post(const std::string& path, const Json& body, const httplib::Headers& headers = {})
    {
        auto r = http->Post(path, headers, body.dump(), "application/json");
        if (!r) return {0, Json()};
        // Parsing with exceptions off turns a non-JSON body into a discarded value instead of
        // aborting the test. Status 0 marks that no reply came at all.
        return {r->status, Json::parse(r->body, nullptr, false)};
    }

    StandinProcess standin;
    std::unique_ptr<httplib::Client> http;
};

// The application keeps its stand-in for as long as it runs: with no connection open, it sleeps.
TEST_F(StandinTest, WithNoConnectionOpenNothingWakes)
{
    auto r = http->Get("/rest/v1/app_versions?select=*", bearer(StandinProcess::anonKey().toStdString()));
    ASSERT_TRUE(r && r->status == 200);
    http->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the hang-up is seen and closed
    // Context switches are sampled around 1.5 s of idling. At most one switch is tolerated in that
    // window.
    const long before = contextSwitchesOf(standin.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LE(contextSwitchesOf(standin.pid()) - before, 1);
    auto again = http->Get("/rest/v1/app_versions?select=*", bearer(StandinProcess::anonKey().toStdString()));
    EXPECT_TRUE(again && again->status == 200) << "a later connection is still served";
}

TEST_F(StandinTest, MiddlewareNeedsAUserTokenAndTransformsDeterministically)
{
    const std::string token = signIn("alice@example.com", "alice-password-1");
    // The padded transcript shows the expected cleanup: "  hello   world " becomes "Hello world.",
    // with runs of spaces collapsed, the first letter capitalised and a full stop added. The email
    // and autopilot routes wrap that same sentence.
    const Json body{{"transcript", "  hello   world "}};
    struct Case
    {
        std::string path;
        std::string result;
    };
    for (const Case& c :
         {Case{"/llm/normal", "Hello world."}, Case{"/llm/email", "Hi,\n\nHello world.\n\nBest regards"},
          Case{"/llm/autopilot", "[autopilot] Hello world."}}) {
        const auto [status, reply] = post(c.path, body, bearer(token));
        EXPECT_EQ(status, 200) << c.path;
        EXPECT_EQ(reply, Json({{"result", c.result}})) << c.path;
        // The anon key is not a user token, so it is refused just like having no header at all.
        EXPECT_EQ(post(c.path, body, bearer(StandinProcess::anonKey().toStdString())).first, 401) << c.path;
        EXPECT_EQ(post(c.path, body).first, 401) << c.path;
    }
    // A body without a `transcript` field is a bad request, even with a valid token.
    EXPECT_EQ(post("/llm/normal", Json{{"text", "x"}}, bearer(token)).first, 400);
    // The vocabulary hint in front of the transcript is read, never echoed into the result.
    const Json hinted{{"transcript", "<glossary>[Tarrow, Alice]</glossary>\nhello world"}};
    EXPECT_EQ(post("/llm/email", hinted, bearer(token)).second,
              Json({{"result", "Hi,\n\nHello world.\n\nBest regards"}}));
    standin.advanceClock(3601);
    EXPECT_EQ(post("/llm/normal", body, bearer(token)).first, 401);
}

TEST_F(StandinTest, WebApiRegistersOnceAndSendsInvitesForSignedInUsers)
{
    // This creates only the sign-in account. The profile row comes from the signup call below,
    // which refers to it by the returned `id`.
    const Json account =
        standin.addAuthUser(QStringLiteral("dana@example.com"), QStringLiteral("dana-pass-1"));
    const Json signup{{"user_id", account["id"].get<std::string>()},
                      {"email", "dana@example.com"},
                      {"first_name", "Dana"},
                      {"last_name", "Dale"},
                      {"referrer_code", "ALICE2026"},
                      {"signup_platform", "macOS"}};
    // Signup is posted without any bearer header and still succeeds.
    EXPECT_EQ(post("/api/v1/auth/signup", signup),
              (std::pair<int, Json>{200, Json{{"message", "User registered successfully"}}}));
    const auto duplicate = post("/api/v1/auth/signup", signup);
    EXPECT_EQ(duplicate.first, 409);
    // The duplicate's error text must carry the code "23505".
    EXPECT_NE(duplicate.second["error"].get<std::string>().find("23505"), std::string::npos);
    Json unknown = signup;
    // A `user_id` that matches no sign-in account is refused with 400 rather than 409.
    unknown["user_id"] = "00000000-0000-4000-8000-000000000000";
    EXPECT_EQ(post("/api/v1/auth/signup", unknown).first, 400);
    // `back()` assumes the new profile is appended after the seeded rows.
    const Json row = standin.rows(QStringLiteral("users")).back();
    EXPECT_EQ(row["first_name"], "Dana");
    // The referrer code resolves to Alice's seeded id, the same id the transaction test below uses
    // for her.
    EXPECT_EQ(row["referrer_id"], "11111111-1111-4111-8111-111111111111");
    EXPECT_EQ(row["total_speaking_sessions"], 0);

    const std::string token = signIn("dana@example.com", "dana-pass-1");
    EXPECT_EQ(post("/api/v1/referrals/send-email-invite", Json{{"email", "eve@example.com"}}, bearer(token)),
              (std::pair<int, Json>{200, Json{{"message", "Invitation sent to eve@example.com"}}}));
    EXPECT_EQ(
        post("/api/v1/referrals/send-email-invite", Json{{"email", "not-an-address"}}, bearer(token)).first,
        400);
    EXPECT_EQ(post("/api/v1/referrals/send-email-invite", Json{{"email", "eve@example.com"}}).first, 401);
    // `at(0)` throws if no mail was recorded for the address, which turns a missing invite into a
    // test error.
    EXPECT_EQ(standin.mail(QStringLiteral("eve@example.com")).at(0)["kind"], "invite");
}

TEST_F(StandinTest, ARefusedRowLeavesTheWholeWriteUndone)
{
    // Like the real database, a request is one transaction: one refused row stores none.
    const std::string token = signIn("alice@example.com", "alice-password-1");
    const std::string alice = "11111111-1111-4111-8111-111111111111";
    const std::string bob = "22222222-2222-4222-8222-222222222222";
    // Snapshot of the whole table, to compare against after the refused write.
    const Json before = standin.rows(QStringLiteral("sessions"));

    // The first row is Alice's own and the second is Bob's. Only the second should be refused, yet
    // the expectation is that neither is stored.
    const Json batch = Json::array({Json{{"id", "AAAAAAAA-0000-4000-8000-000000000003"}, {"user_id", alice}},
                                    Json{{"id", "AAAAAAAA-0000-4000-8000-000000000004"}, {"user_id", bob}}});
    EXPECT_EQ(post("/rest/v1/sessions", batch, bearer(token)).first, 403);
    EXPECT_EQ(standin.rows(QStringLiteral("sessions")), before);
}

TEST_F(StandinTest, ControlSeedsResetsAndKeepsSecretsOutOfTheLog)
{
    // Seeding adds to the two seeded rows rather than replacing them, so three are expected.
    standin.seed(QStringLiteral("app_config"), Json::array({{{"key", "extra"}, {"value", "1"}}}));
    EXPECT_EQ(standin.rows(QStringLiteral("app_config")).size(), 3u);
    const std::string token = signIn("alice@example.com", "alice-password-1");
    // The reply is ignored. The point is that this request, with the token in its header, lands in
    // the log.
    post("/llm/normal", Json{{"transcript", "x"}}, bearer(token));
    const std::string log = standin.requestLog().dump();
    // The whole log is searched as text, so the secret must not appear in any field.
    EXPECT_EQ(log.find("alice-password-1"), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);

    standin.reset();
    EXPECT_EQ(standin.rows(QStringLiteral("app_config")).size(), 2u);
    EXPECT_TRUE(standin.requestLog().empty());
    EXPECT_EQ(post("/llm/normal", Json{{"transcript", "x"}}, bearer(token)).first,
              401); // tokens are gone too
}

TEST_F(StandinTest, SurvivesClientsThatGiveUpOnADelayedReply)
{
    // Scripts a delayed reply on `/llm/normal`. The delay is meant to outlast the 100 ms read
    // timeout set below.
    standin.setFault({QStringLiteral("/llm/normal"), {}, 0, {}, 1500});
    const std::string token = signIn("alice@example.com", "alice-password-1");
    for (int i = 0; i < 3; ++i) {
        httplib::Client impatient("127.0.0.1", standin.port());
        // A read timeout of 0 s plus 100000 µs, that is 100 ms.
        impatient.set_read_timeout(0, 100000);
        // A timed-out Post yields an empty result, so each client gives up while its reply is
        // still pending.
        EXPECT_FALSE(
            impatient.Post("/llm/normal", bearer(token), "{\"transcript\":\"x\"}", "application/json"));
    }
    standin.clearFaults();
    // After three abandoned replies, a normal request is still answered and the process is still
    // alive.
    EXPECT_EQ(post("/llm/normal", Json{{"transcript", "x"}}, bearer(token)).first, 200);
    EXPECT_TRUE(standin.isRunning());
}

TEST_F(StandinTest, BugReportsTakeTheSeverityLevelsTheFormShows)
{
    const std::string anon = StandinProcess::anonKey().toStdString();
    // Bug reports are sent with the anon key only. `userId` is not checked against any account.
    const Json base{{"description", "It broke"}, {"steps", "1"}, {"userId", "X"}};
    // Capitalised and all-lowercase spellings are accepted.
    for (const char* level : {"Low", "Medium", "High", "Critical", "low", "critical"}) {
        Json body = base;
        body["severity"] = level;
        EXPECT_EQ(post("/functions/v1/submit-bug-report", body, bearer(anon)).first, 200) << level;
    }
    // Rejected are an unknown word, all capitals, a number and null.
    for (const Json& level : {Json("Urgent"), Json("LOW"), Json(3), Json()}) {
        Json body = base;
        body["severity"] = level;
        EXPECT_EQ(post("/functions/v1/submit-bug-report", body, bearer(anon)).first, 400) << level.dump();
    }
}

// The application's embedded stand-in runs with --no-control: nothing else on the machine may
// reset it, read its log or script its answers, while the services themselves still answer.
TEST(StandinControlSwitch, RefusesEveryControlRouteButServesTheRest)
{
    // Not the fixture, because the extra argument must be set before the process starts.
    StandinProcess standin;
    standin.setExtraArguments({QStringLiteral("--no-control")});
    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    httplib::Client http("127.0.0.1", standin.port());
    // Control routes answer 404, as if they did not exist, rather than 401 or 403.
    for (const char* path : {"/__control/log", "/__control/rows?table=users", "/__control/speech"}) {
        auto r = http.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
    for (const char* path : {"/__control/reset", "/__control/seed", "/__control/clock"}) {
        auto r = http.Post(path, "{}", "application/json");
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
    // The anon headers are built by hand here, since the fixture's `bearer` helper is not
    // available outside it.
    const httplib::Headers anon{{"apikey", StandinProcess::anonKey().toStdString()},
                                {"Authorization", "Bearer " + StandinProcess::anonKey().toStdString()}};
    auto versions = http.Get("/rest/v1/app_versions?select=*", anon);
    ASSERT_TRUE(versions);
    EXPECT_EQ(versions->status, 200);
    auto token = http.Post("/auth/v1/token?grant_type=password", anon,
                           Json{{"email", "alice@example.com"}, {"password", "alice-password-1"}}.dump(),
                           "application/json");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->status, 200);
}

} // namespace
} // namespace tarrow::test
