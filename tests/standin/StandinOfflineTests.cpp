// The application's own backend (--no-control) as a new user meets it: no mail can reach anyone, so
// nothing may wait for one or say it was sent, and without a language model the assistant is
// refused with a reason instead of echoing the command. The tests' stand-in keeps its mail.
#include "HostileClient.h"
#include "StandinProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace tarrow::test {
namespace {

using Json = nlohmann::ordered_json;

class StandinOfflineTest : public ::testing::Test
{
protected:
    void start(const QStringList& arguments)
    {
        standin.setExtraArguments(arguments);
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        http = std::make_unique<httplib::Client>("127.0.0.1", standin.port());
        http->set_read_timeout(20, 0);
    }
    std::pair<int, Json> post(const std::string& path, const Json& body,
                              const httplib::Headers& headers = kAnonHeaders)
    {
        auto r = http->Post(path, headers, body.dump(), "application/json");
        if (!r) return {0, Json()};
        return {r->status, Json::parse(r->body, nullptr, false)};
    }
    std::pair<int, Json> signIn(const std::string& email, const std::string& password)
    {
        return post("/auth/v1/token?grant_type=password", Json{{"email", email}, {"password", password}});
    }
    static httplib::Headers bearer(const std::string& token)
    {
        return {{"apikey", kAnon}, {"Authorization", "Bearer " + token}};
    }

    StandinProcess standin;
    std::unique_ptr<httplib::Client> http;
};

TEST_F(StandinOfflineTest, ASignUpIsConfirmedAtOnceAndSignsInOnlyWithItsPassword)
{
    start({QStringLiteral("--no-control")});
    const auto [status, user] = post("/auth/v1/signup", Json{{"email", "nora.new@example.org"},
                                                             {"password", "bright-fields-9"},
                                                             {"data", {{"firstName", "Nora"}}}});
    ASSERT_EQ(status, 200) << user.dump();
    EXPECT_TRUE(user.value("email_confirmed_at", Json()).is_string()) << user.dump();
    EXPECT_FALSE(user.contains("access_token")) << "a sign-up alone signs nobody in";

    EXPECT_EQ(signIn("nora.new@example.org", "wrong-password-1").first, 400);
    const auto [signedIn, session] = signIn("nora.new@example.org", "bright-fields-9");
    ASSERT_EQ(signedIn, 200) << session.dump();
    EXPECT_TRUE(session["user"].value("email_confirmed_at", Json()).is_string());

    // The address is taken: a second sign-up does not replace the password.
    EXPECT_EQ(post("/auth/v1/signup", Json{{"email", "nora.new@example.org"}, {"password", "other-pass-2"}})
                  .second.value("error_code", ""),
              "user_already_exists");
    EXPECT_EQ(signIn("nora.new@example.org", "other-pass-2").first, 400);

    // An account an earlier version left unconfirmed (its mail went nowhere) signs in by its password.
    const auto [carol, carolSession] = signIn("carol@example.com", "carol-password-1");
    EXPECT_EQ(carol, 200) << carolSession.dump();
}

TEST_F(StandinOfflineTest, WhatWaitsForAMailOrAModelIsRefusedWithAReason)
{
    start({QStringLiteral("--no-control")});
    struct Case
    {
        std::string path;
        Json body;
    };
    for (const Case& c : {Case{"/auth/v1/otp", Json{{"email", "alice@example.com"}}},
                          Case{"/auth/v1/otp", Json{{"email", "new.person@example.org"}}},
                          Case{"/auth/v1/recover", Json{{"email", "alice@example.com"}}}}) {
        const auto [status, reply] = post(c.path, c.body);
        EXPECT_EQ(status, 422) << c.path;
        EXPECT_EQ(reply.value("error_code", ""), "email_provider_disabled") << c.path;
        EXPECT_NE(reply.value("msg", "").find("hosted service"), std::string::npos) << reply.dump();
    }
    // A one-time code request makes no account either.
    EXPECT_EQ(signIn("new.person@example.org", "").first, 400);

    const auto [signedIn, session] = signIn("alice@example.com", "alice-password-1");
    ASSERT_EQ(signedIn, 200);
    const auto user = bearer(session["access_token"].get<std::string>());

    // The invitation is not claimed as sent.
    const auto [invite, inviteReply] =
        post("/api/v1/referrals/send-email-invite", Json{{"email", "friend@example.org"}}, user);
    EXPECT_EQ(invite, 503);
    EXPECT_EQ(inviteReply.dump().find("Invitation sent"), std::string::npos) << inviteReply.dump();
    EXPECT_NE(inviteReply.value("error", "").find("hosted service"), std::string::npos) << inviteReply.dump();

    // The assistant has no model here: refused for good, with the reason, never the command echoed.
    const auto [assistant, assistantReply] = post(
        "/llm/autopilot", Json{{"transcript", "Hey Tarrow, write a short thank-you note to Sam."}}, user);
    EXPECT_EQ(assistant, 501);
    EXPECT_FALSE(assistantReply.contains("result")) << assistantReply.dump();
    EXPECT_NE(assistantReply.value("error", "").find("hosted service"), std::string::npos)
        << assistantReply.dump();

    // A bug report would reach nobody: it is not taken as if it were sent.
    const auto [report, reportReply] =
        post("/functions/v1/submit-bug-report", Json{{"description", "It broke"}, {"severity", "Low"}}, user);
    EXPECT_EQ(report, 503);
    EXPECT_EQ(reportReply.value("code", ""), "hosted_service_required");

    // The rule-based stylers do no harm and stay.
    EXPECT_EQ(post("/llm/normal", Json{{"transcript", "  hello   world "}}, user),
              (std::pair<int, Json>{200, Json{{"result", "Hello world."}}}));
    EXPECT_EQ(post("/llm/email", Json{{"transcript", "hello world"}}, user),
              (std::pair<int, Json>{200, Json{{"result", "Hi,\n\nHello world.\n\nBest regards"}}}));
}

// The tests' stand-in, limits on or not, keeps its mail: sign-ups wait for their confirmation.
TEST_F(StandinOfflineTest, TheTestsStandInKeepsItsMail)
{
    start({QStringLiteral("--auth-limits")});
    const auto [status, user] =
        post("/auth/v1/signup", Json{{"email", "mia.mail@example.org"}, {"password", "green-leaves-4"}});
    ASSERT_EQ(status, 200) << user.dump();
    EXPECT_TRUE(user.value("email_confirmed_at", Json()).is_null());
    EXPECT_EQ(signIn("mia.mail@example.org", "green-leaves-4").second.value("error_code", ""),
              "email_not_confirmed");
    EXPECT_EQ(standin.mail(QStringLiteral("mia.mail@example.org")).size(), 1u);
    EXPECT_EQ(post("/auth/v1/recover", Json{{"email", "alice@example.com"}}).first, 200);
}

} // namespace
} // namespace tarrow::test
