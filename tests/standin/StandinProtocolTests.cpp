// The stand-in as a model of the real services: the table protocol as PostgREST speaks it, the
// row and sign-in rules, refresh-token reuse and how column types compare.
#include "StandinProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace tarrow::test {
namespace {

using Json = nlohmann::ordered_json;

// The ids of Alice's and Bob's rows in the users table; the referrer cases, the final rows check
// and the uuid tests all rely on them.
const std::string alice = "11111111-1111-4111-8111-111111111111";
const std::string bob = "22222222-2222-4222-8222-222222222222";

std::string upper(std::string text)
{
    // Each char goes through unsigned char because std::toupper is undefined for negative values.
    // The upper-case copies test that uuids compare by value.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class StandinProtocolTest : public ::testing::Test
{
protected:
    struct Reply
    {
        int status = 0;
        Json body;
        std::string contentRange;
    };

    // Each test starts its own program, so rows inserted, referrers set and tokens spent in one
    // test never reach another.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        http = std::make_unique<httplib::Client>("127.0.0.1", standin.port());
    }

    httplib::Headers headers(const std::string& token, httplib::Headers extra = {})
    {
        // The headers are a multimap, so emplace adds these two beside whatever the caller passed.
        extra.emplace("Authorization", "Bearer " + token);
        extra.emplace("apikey", StandinProcess::anonKey().toStdString());
        return extra;
    }
    std::string anon() const { return StandinProcess::anonKey().toStdString(); }

    static Reply toReply(const httplib::Result& r)
    {
        // A failed connection gives status 0 and a null body. Parsing without exceptions turns a
        // body that is not JSON into a discarded value, and an empty body (as return=minimal
        // gives) becomes null.
        if (!r) return {};
        return {r->status, r->body.empty() ? Json() : Json::parse(r->body, nullptr, false),
                r->get_header_value("Content-Range")};
    }
    Reply get(const std::string& path, const std::string& token, httplib::Headers extra = {})
    {
        return toReply(http->Get(path, headers(token, std::move(extra))));
    }
    Reply send(const std::string& method, const std::string& path, const Json& body, const std::string& token,
               httplib::Headers extra = {})
    {
        const auto h = headers(token, std::move(extra));
        const std::string text = body.dump();
        if (method == "PATCH") return toReply(http->Patch(path, h, text, "application/json"));
        return toReply(http->Post(path, h, text, "application/json"));
    }

    Json tokenGrant(const std::string& grant, const Json& body)
    {
        const Reply r = send("POST", "/auth/v1/token?grant_type=" + grant, body, anon());
        Json out = r.body;
        // The status is merged into the reply object, so one Json carries both the status and the
        // error_code or tokens.
        out["status"] = r.status;
        return out;
    }
    std::string signIn(const std::string& email, const std::string& password)
    {
        const Json r = tokenGrant("password", Json{{"email", email}, {"password", password}});
        // EXPECT rather than ASSERT: a failed sign-in returns "", and the requests that follow
        // then fail where they show the cause.
        EXPECT_EQ(r["status"], 200) << email;
        return r.value("access_token", "");
    }

    StandinProcess standin;
    std::unique_ptr<httplib::Client> http;
};

TEST_F(StandinProtocolTest, SelectsCarryContentRangeAndPage)
{
    struct Case
    {
        std::string query;
        httplib::Headers extra;
        std::vector<int> ids;
        std::string contentRange;
    };
    const Case cases[] = {
        {"order=id.asc", {}, {1, 2, 3}, "0-2/*"},
        {"order=id.asc", {{"Prefer", "count=exact"}}, {1, 2, 3}, "0-2/3"},
        {"order=id.asc&offset=1&limit=1", {{"Prefer", "count=exact"}}, {2}, "1-1/3"},
        {"id=gt.9", {}, {}, "*/*"},
        {"id=not.eq.1&order=id.asc", {}, {2, 3}, "0-1/*"},
        {"id=not.in.(1,3)", {}, {2}, "0-0/*"},
        {"release_notes=not.is.null&order=id.desc", {}, {2, 1}, "0-1/*"},
        {"release_notes=not.eq.First%20release", {}, {2}, "0-0/*"}, // null is neither equal nor unequal
    };
    for (const auto& c : cases) {
        const Reply r = get("/rest/v1/app_versions?select=id&" + c.query, anon(), c.extra);
        ASSERT_EQ(r.status, 200) << c.query;
        std::vector<int> ids;
        for (const auto& row : r.body)
            ids.push_back(row["id"].get<int>());
        EXPECT_EQ(ids, c.ids) << c.query;
        EXPECT_EQ(r.contentRange, c.contentRange) << c.query;
    }
    // An order the hosted service cannot parse, or by a column the table lacks, is refused, never
    // answered with every row.
    for (const std::string order : {"id);DROP%20TABLE%20users;--", "id.up", ".asc", "nothere.desc"}) {
        const Reply r = get("/rest/v1/app_versions?select=id&order=" + order, anon());
        EXPECT_EQ(r.status, 400) << order;
        EXPECT_TRUE(r.body.is_object() && r.body.contains("code")) << order;
    }
}

TEST_F(StandinProtocolTest, InsertsAnswerCreatedAndTakeTheColumnsOfABulkInsert)
{
    const std::string token = signIn("alice@example.com", "alice-password-1");
    const std::string first = "aaaaaaaa-0000-4000-8000-000000000001";
    const std::string second = "aaaaaaaa-0000-4000-8000-000000000002";
    const Reply minimal =
        send("POST", "/rest/v1/sessions", Json{{"id", first}, {"user_id", alice}, {"device_id", "d1"}}, token,
             {{"Prefer", "return=minimal"}});
    // return=minimal answers 201 with an empty body, which toReply turns into null.
    EXPECT_EQ(minimal.status, 201);
    EXPECT_TRUE(minimal.body.is_null());

    // The bulk form: columns= names the keys; a row without one stores null, a key outside is ignored.
    const Json rows = Json::array(
        {Json{{"id", second}, {"user_id", alice}, {"transcript_count", 9}},
         Json{{"id", "aaaaaaaa-0000-4000-8000-000000000003"}, {"user_id", alice}, {"device_id", "d3"}}});
    // The quotes in columns= are percent-encoded. The first row has no device_id, so it stores
    // null, and its transcript_count lies outside columns=, so it is dropped. The second row keeps
    // "d3".
    const Reply bulk =
        send("POST", "/rest/v1/sessions?columns=%22id%22,%22user_id%22,%22device_id%22&select=*", rows, token,
             {{"Prefer", "return=representation"}});
    ASSERT_EQ(bulk.status, 201);
    ASSERT_EQ(bulk.body.size(), 2u);
    EXPECT_TRUE(bulk.body[0]["device_id"].is_null());
    EXPECT_TRUE(bulk.body[0]["transcript_count"].is_null());
    EXPECT_EQ(bulk.body[1]["device_id"], "d3");
    // A column the table lacks, named in columns=, refuses the whole insert.
    EXPECT_EQ(send("POST", "/rest/v1/sessions?columns=%22id%22,%22nope%22", rows, token).status, 400);

    const Reply updated =
        send("PATCH", "/rest/v1/sessions?id=eq." + first, Json{{"transcript_count", 2}}, token);
    // A PATCH with no Prefer header answers 204 and no body.
    EXPECT_EQ(updated.status, 204);
}

TEST_F(StandinProtocolTest, RowAndSignInRulesOfTheRealService)
{
    const std::string patch = "/rest/v1/users?id=eq.";
    const std::string dana =
        standin.addAuthUser(QStringLiteral("dana@example.com"), QStringLiteral("dana-pass-1"))["id"];
    const std::string bobToken = signIn("bob@example.com", "bob-password-1");
    const std::string aliceToken = signIn("alice@example.com", "alice-password-1");
    struct Case
    {
        std::string token, user;
        Json referrer;
        int status;
    };
    // Bob starts with Alice as his referrer, and Alice starts with none. Her two attempts to name
    // herself fail, Bob is then taken, and after that Dana is refused too. The order of the cases
    // matters.
    const Case cases[] = {
        {bobToken, bob, Json(alice), 204},            // unchanged: allowed
        {bobToken, bob, Json(dana), 403},             // already set: never replaced
        {bobToken, bob, Json(), 403},                 // nor cleared
        {aliceToken, alice, Json(alice), 403},        // never oneself
        {aliceToken, alice, Json(upper(alice)), 403}, // in any letter case
        {aliceToken, alice, Json(bob), 204},          // the first one is taken
        {aliceToken, alice, Json(dana), 403},
    };
    for (const auto& c : cases)
        EXPECT_EQ(send("PATCH", patch + c.user, Json{{"referrer_id", c.referrer}}, c.token).status, c.status)
            << c.user << " -> " << c.referrer.dump();
    // After the cases, Alice points to Bob and every other users row still points to Alice.
    for (const auto& row : standin.rows(QStringLiteral("users")))
        EXPECT_EQ(row["referrer_id"], row["id"] == alice ? Json(bob) : Json(alice)) << row["id"];

    // The unauthenticated web sign-up makes a row only for the auth user with that id and address.
    Json signup{{"user_id", dana},     {"email", "mallory@example.com"},
                {"first_name", "M"},   {"last_name", "M"},
                {"referrer_code", ""}, {"signup_platform", "macOS"}};
    // Dana's id with another address is refused; the next step shows the address is compared
    // without regard to letter case.
    EXPECT_EQ(send("POST", "/api/v1/auth/signup", signup, anon()).status, 400);
    signup["email"] = "DANA@example.com";
    EXPECT_EQ(send("POST", "/api/v1/auth/signup", signup, anon()).status, 200);

    // An unconfirmed address cannot sign in with a password; a wrong password says nothing of it.
    const Json carol =
        tokenGrant("password", Json{{"email", "carol@example.com"}, {"password", "carol-password-1"}});
    EXPECT_EQ(carol["status"], 400);
    EXPECT_EQ(carol["error_code"], "email_not_confirmed");
    EXPECT_EQ(carol["error_description"], "Email not confirmed");
    const Json wrong =
        tokenGrant("password", Json{{"email", "carol@example.com"}, {"password", "nope-nope"}});
    EXPECT_EQ(wrong["error_code"], "invalid_credentials");
}

TEST_F(StandinProtocolTest, SpentRefreshTokenIsHonouredOnlyWithinTheReuseInterval)
{
    const Json signedIn =
        tokenGrant("password", Json{{"email", "alice@example.com"}, {"password", "alice-password-1"}});
    const Json spent{{"refresh_token", signedIn["refresh_token"]}};
    // This rotation spends the original refresh token; rotated holds the session's new one.
    const Json rotated = tokenGrant("refresh_token", spent);
    ASSERT_EQ(rotated["status"], 200);

    // A retry after a lost reply gets the session's current refresh token again. (The interval is
    // 10 s; the stand-in's clock counts whole real seconds too, so the steps keep a margin.)
    standin.advanceClock(5);
    // Five seconds in, still inside the interval, the spent token gives back the same rotated
    // token, not yet another one.
    const Json retried = tokenGrant("refresh_token", spent);
    ASSERT_EQ(retried["status"], 200);
    EXPECT_EQ(retried["refresh_token"], rotated["refresh_token"]);
    EXPECT_EQ(get("/rest/v1/users?select=id", retried["access_token"]).status, 200);

    // Later, reuse means theft: the whole session ends.
    standin.advanceClock(6);
    const Json reused = tokenGrant("refresh_token", spent);
    EXPECT_EQ(reused["status"], 400);
    EXPECT_EQ(reused["error_code"], "refresh_token_already_used");
    EXPECT_EQ(tokenGrant("refresh_token", Json{{"refresh_token", rotated["refresh_token"]}})["status"], 400);
    EXPECT_EQ(get("/rest/v1/users?select=id", retried["access_token"]).status, 401);
}

TEST_F(StandinProtocolTest, UuidColumnsCompareByValueTextColumnsExactly)
{
    const std::string token = signIn("alice@example.com", "alice-password-1");
    // An upper-case id still finds Alice's row because uuids compare by value. A value that is not
    // a uuid is refused with 400, not answered as an empty match.
    EXPECT_EQ(get("/rest/v1/users?select=id&id=eq." + upper(alice), token).body.size(), 1u);
    EXPECT_EQ(get("/rest/v1/users?select=id&id=eq.not-a-uuid", token).status, 400);

    // A uuid column stores lower case; a text column keeps what it was given, and compares exactly.
    const std::string id = "ABCDEF00-0000-4000-8000-00000000000A";
    const std::string device = "DEADBEEF-0000-4000-8000-00000000000B";
    // The upper-case user_id is accepted because it is a uuid column. The reply at 662 shows id
    // stored in lower case while device_id keeps its case.
    ASSERT_EQ(send("POST", "/rest/v1/sessions",
                   Json{{"id", id}, {"user_id", upper(alice)}, {"device_id", device}}, token)
                  .status,
              201);
    const Reply byText = get("/rest/v1/sessions?select=id,device_id&device_id=eq." + device, token);
    ASSERT_EQ(byText.body.size(), 1u);
    EXPECT_EQ(byText.body[0], (Json{{"id", "abcdef00-0000-4000-8000-00000000000a"}, {"device_id", device}}));
    // device_id is text, so the lower-case form of the same value matches nothing.
    EXPECT_TRUE(get("/rest/v1/sessions?select=id&device_id=eq.deadbeef-0000-4000-8000-00000000000b", token)
                    .body.empty());
    // Upper case still finds the row stored in lower case, because the id column is a uuid.
    EXPECT_EQ(get("/rest/v1/sessions?select=id&id=eq." + id, token).body.size(), 1u);
    // An id that is not a uuid refuses the insert.
    EXPECT_EQ(send("POST", "/rest/v1/sessions", Json{{"id", "session-1"}, {"user_id", alice}}, token).status,
              400);
}

} // namespace
} // namespace tarrow::test
