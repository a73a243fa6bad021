// Tables, remote procedures and edge functions through the client, the row rules the stand-in
// enforces, and how transport failures and injected faults surface.
#include "BackendTestSupport.h"

#include "platform/backend/BackendQuery.h"

namespace tarrow::test {
namespace {

using Json = nlohmann::ordered_json;

class DataTest : public BackendFixture
{
};

// Checks only the query string BackendQuery builds. A null client and table t mean nothing is
// sent, and each case pairs a builder with the exact expected encoding.
TEST(BackendQueryTest, EncodesFiltersOrderAndQuotedLists)
{
    struct Case
    {
        std::function<void(BackendQuery&)> build;
        QString expected;
    };
    const Case cases[] = {
        {[](BackendQuery& q) {
             // The space in the select list is percent-encoded as %20 while the comma stays
             // literal. A single plain value in in() is wrapped in parentheses without quotes.
             q.select(QStringLiteral("key, value"))
                 .in(QStringLiteral("key"), {QStringLiteral("product_hunt")});
         },
         QStringLiteral("select=key,%20value&key=in.(product_hunt)")},
        {[](BackendQuery& q) {
             // A value holding a comma or a quote is wrapped in %22 quotes, and its inner quotes
             // are backslash-escaped as %5C%22. The plain value c stays bare, so one list mixes
             // both forms.
             q.select().in(QStringLiteral("v"),
                           {QStringLiteral("a,b"), QStringLiteral("say \"hi\""), QStringLiteral("c")});
         },
         QStringLiteral("select=*&v=in.(%22a,b%22,%22say%20%5C%22hi%5C%22%22,c)")},
        {[](BackendQuery& q) {
             // order() with false gives desc, and without a second argument gives asc. Both
             // directions carry nullslast, and repeated order() calls join into one
             // comma-separated order parameter before limit.
             q.select().order(QStringLiteral("created_at"), false).order(QStringLiteral("id")).limit(1);
         },
         QStringLiteral("select=*&order=created_at.desc.nullslast,id.asc.nullslast&limit=1")},
        {[](BackendQuery& q) {
             // The update body never appears in the query string, only the filter does. The &, =
             // and + in the value are percent-encoded so they cannot split or alter parameters.
             q.update(Json{{"a", 1}}).eq(QStringLiteral("id"), QStringLiteral("a&b=c+d"));
         },
         QStringLiteral("id=eq.a%26b%3Dc%2Bd")},
        {[](BackendQuery& q) {
             // upsert() contributes on_conflict naming the conflict column, and is() writes its
             // value unquoted, giving is.null.
             q.upsert(Json::object(), QStringLiteral("id")).is(QStringLiteral("x"), QStringLiteral("null"));
         },
         QStringLiteral("on_conflict=id&x=is.null")},
    };
    for (const auto& c : cases) {
        // A fresh query per case, so no parameter carries over from one case to the next.
        BackendQuery q(nullptr, QStringLiteral("t"));
        c.build(q);
        EXPECT_EQ(q.queryString().toStdString(), c.expected.toStdString());
    }
}

TEST_F(DataTest, SelectAppliesFiltersOrderAndLimit)
{
    const Json ordered = runTask(client->from(QStringLiteral("app_versions"))
                                     .select(QStringLiteral("version"))
                                     .order(QStringLiteral("created_at"), false)
                                     .execute());
    EXPECT_EQ(ordered, Json::parse(R"([{"version":"v1.0.0"},{"version":"v0.9.0"},{"version":"v1.1.0"}])"));

    // The two filters combine as AND. Only the row with id 2 is both active and created at or
    // after the cutoff.
    const Json active = runTask(client->from(QStringLiteral("app_versions"))
                                    .select(QStringLiteral("id"))
                                    .eq(QStringLiteral("status"), QStringLiteral("active"))
                                    .gte(QStringLiteral("created_at"), QStringLiteral("2025-11-01T00:00:00Z"))
                                    .execute());
    EXPECT_EQ(active, Json::parse(R"([{"id":2}])"));

    // A key with no matching row inside in() simply matches nothing. Only the existing key comes
    // back, with its value as text.
    const Json config =
        runTask(client->from(QStringLiteral("app_config"))
                    .select(QStringLiteral("key, value"))
                    .in(QStringLiteral("key"), {QStringLiteral("product_hunt"), QStringLiteral("other")})
                    .execute());
    EXPECT_EQ(config, Json::parse(R"([{"key":"product_hunt","value":"false"}])"));

    // Descending date order plus limit(1) yields a one-element array holding the newest
    // announcement.
    const Json newest = runTask(client->from(QStringLiteral("announcements"))
                                    .select()
                                    .order(QStringLiteral("date"), false)
                                    .limit(1)
                                    .execute());
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0]["id"], 2);

    // With single(), no match for id 99 is not an empty array. The server answers 406 with
    // PGRST116, and the client raises that as a BackendError carrying both.
    const BackendError none = expectBackendError(client->from(QStringLiteral("app_versions"))
                                                     .select()
                                                     .eq(QStringLiteral("id"), QStringLiteral("99"))
                                                     .single()
                                                     .execute());
    EXPECT_EQ(none.status(), 406);
    EXPECT_EQ(none.code(), QStringLiteral("PGRST116"));
    // With exactly one match, single() yields a bare object instead of an array.
    const Json one = runTask(client->from(QStringLiteral("app_versions"))
                                 .select(QStringLiteral("version"))
                                 .eq(QStringLiteral("id"), QStringLiteral("2"))
                                 .single()
                                 .execute());
    EXPECT_EQ(one, Json::parse(R"({"version":"v1.0.0"})"));
}

TEST_F(DataTest, UserRowsAreOwnOnlyAndAnUpdateMatchingNoRowReturnsAnEmptyArray)
{
    // Once signed in as alice, the row rule limits users to her own row, so the select returns her
    // id alone.
    signInAlice(*client);
    const Json others = runTask(client->from(QStringLiteral("users")).select(QStringLiteral("id")).execute());
    EXPECT_EQ(others, Json::parse(R"([{"id":"11111111-1111-4111-8111-111111111111"}])"));

    // Bob's row is hidden from alice, so this update matches no row. The reply is an empty array
    // rather than an error, and bob's stored role (second row) stays as it was.
    const Json none = runTask(client->from(QStringLiteral("users"))
                                  .update(Json{{"role", "Thief"}})
                                  .eq(QStringLiteral("id"), bob)
                                  .execute());
    EXPECT_EQ(none, Json::array());
    EXPECT_EQ(standin.rows(QStringLiteral("users"))[1]["role"], "Engineer");

    // The filter uses alice's id in upper case and still matches her one row.
    const Json mine = runTask(client->from(QStringLiteral("users"))
                                  .update(Json{{"onboarding_privacy_mode", true}})
                                  .eq(QStringLiteral("id"), alice.toUpper())
                                  .execute());
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["onboarding_privacy_mode"], "true") << "a text column keeps a written Boolean as text";
    // The last logged request to the users path is the PATCH. An update sends Prefer
    // return=representation unless told otherwise, which is why the changed row came back.
    const auto patch = standin.requestsTo(QStringLiteral("/rest/v1/users")).back();
    EXPECT_EQ(patch["method"], "PATCH");
    EXPECT_EQ(patch["prefer"], "return=representation");

    // Returning::Minimal asks for no body, so execute() yields null JSON. The row check after it
    // shows the write still landed.
    EXPECT_TRUE(runTask(client->from(QStringLiteral("users"))
                            .update(Json{{"role", "Lead"}})
                            .eq(QStringLiteral("id"), alice)
                            .returning(BackendQuery::Returning::Minimal)
                            .execute())
                    .is_null());
    EXPECT_EQ(standin.rows(QStringLiteral("users"))[0]["role"], "Lead");
}

// Each refusal is checked for both its HTTP status and its server code.
TEST_F(DataTest, RefusalsMapToErrors)
{
    struct Case
    {
        const char* name;
        std::function<QCoro::Task<Json>()> call;
        int status;
        const char* code;
    };
    // A lambda, so every call starts a new query on users rather than reusing a built one.
    auto users = [this] { return client->from(QStringLiteral("users")); };
    // Signed out: the anon role has no grant on user data.
    EXPECT_EQ(expectBackendError(users().select().execute()).status(), 401);

    // Signing in after the anon check means the cases below are refused by column, row or table
    // rules rather than by missing authentication.
    signInAlice(*client);
    const Case cases[] = {
        {"a column the app never writes",
         [&] {
             return users().update(Json{{"is_affiliate", false}}).eq(QStringLiteral("id"), alice).execute();
         },
         403, "42501"},
        {"an unknown column", [&] { return users().select(QStringLiteral("password")).execute(); }, 400,
         "42703"},
        {"an unknown table", [&] { return client->from(QStringLiteral("secrets")).select().execute(); }, 404,
         "42P01"},
        {"another user's session row",
         [&] {
             return client->from(QStringLiteral("sessions"))
                 .insert(Json{{"user_id", bob.toStdString()}})
                 .execute();
         },
         403, "42501"},
        {"a write to a read-only table",
         [&] {
             return client->from(QStringLiteral("app_config"))
                 .insert(Json{{"key", "product_hunt"}})
                 .execute();
         },
         403, "42501"},
        {"a duplicate key without merge",
         [&] {
             // The id matches an existing sessions row. A plain insert has no merge resolution, so
             // the server reports a unique violation (409, 23505) instead of updating.
             return client->from(QStringLiteral("sessions"))
                 .insert(
                     Json{{"id", "C0FFEE00-0000-4000-8000-000000000001"}, {"user_id", alice.toStdString()}})
                 .execute();
         },
         409, "23505"},
        {"another user's team flag check",
         [&] {
             return client->rpc(QStringLiteral("is_user_active_team_member"),
                                Json{{"p_user_id", bob.toStdString()}});
         },
         403, "42501"},
    };
    for (const auto& c : cases) {
        const BackendError e = expectBackendError(c.call());
        EXPECT_EQ(e.status(), c.status) << c.name;
        EXPECT_EQ(e.code().toStdString(), c.code) << c.name;
        // isAuthorization() must be true exactly for 401 and 403, so the 400, 404 and 409 refusals
        // must not read as authorization problems.
        EXPECT_TRUE(e.isAuthorization() == (c.status == 401 || c.status == 403)) << c.name;
    }

    // A token past its expiry is refused by the server even when the client's clock disagrees.
    standin.advanceClock(7200);
    const BackendError expired = expectBackendError(users().select().execute());
    EXPECT_EQ(expired.status(), 401);
    EXPECT_EQ(expired.code(), QStringLiteral("PGRST301"));
}

TEST_F(DataTest, SessionsUpsertMergesOnThePrimaryKeyAndTeamsOpenOnlyToActiveMembers)
{
    signInAlice(*client);
    const Json row{{"id", "6A1D0C9E-1111-4222-8333-444455556666"},
                   {"user_id", alice.toStdString()},
                   {"device_id", "d"},
                   {"app_version", "1.0.0"},
                   {"transcript_count", 0}};
    // The first upsert inserts the row. The second carries the same id with transcript_count 3 and
    // merges into that row instead of adding another.
    runTask(client->from(QStringLiteral("sessions")).upsert(row, QStringLiteral("id")).execute());
    Json later = row;
    later["transcript_count"] = 3;
    const Json merged =
        runTask(client->from(QStringLiteral("sessions")).upsert(later, QStringLiteral("id")).execute());
    EXPECT_EQ(merged[0]["transcript_count"], 3);
    // Counting rows with device_id d shows the merge left exactly one.
    int count = 0;
    for (const auto& r : standin.rows(QStringLiteral("sessions")))
        count += r["device_id"] == "d";
    EXPECT_EQ(count, 1);
    // An upsert sends a Prefer header that combines merge-duplicates resolution with
    // return=representation.
    EXPECT_EQ(standin.requestsTo(QStringLiteral("/rest/v1/sessions")).back()["prefer"],
              "resolution=merge-duplicates,return=representation");

    // As an active member, alice sees her single team with only the two selected columns.
    const Json teams = runTask(
        client->from(QStringLiteral("teams")).select(QStringLiteral("id, enforce_privacy_mode")).execute());
    EXPECT_EQ(teams,
              Json::parse(R"([{"id":"aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa","enforce_privacy_mode":true}])"));
    runTask(client->signOut());
    runTask(client->signInWithPassword(QStringLiteral("bob@example.com"), QStringLiteral("bob-password-1")));
    // Bob's seat is only "invited": no team data, and updates match nothing.
    EXPECT_EQ(runTask(client->from(QStringLiteral("teams")).select().execute()), Json::array());
    // Bob's update on his invited team matches nothing. The reply is an empty array, not an error.
    EXPECT_EQ(runTask(client->from(QStringLiteral("teams"))
                          .update(Json{{"shared_dictionary", Json::array()}})
                          .eq(QStringLiteral("id"), QStringLiteral("bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb"))
                          .execute()),
              Json::array());
}

TEST_F(DataTest, RemoteProceduresAndFunctionsReturnTheirRawReplies)
{
    // Signed out, this procedure still answers, and its JSON comes back exactly as the server sent
    // it.
    EXPECT_EQ(runTask(client->rpc(QStringLiteral("check_workos_organization"),
                                  Json{{"email", "x@archers.example"}})),
              Json::parse(R"({"valid":true,"connectionId":"conn_archers_01"})"));
    // Signed out, the referral procedure is refused with 401 even though its argument is null.
    EXPECT_EQ(expectBackendError(
                  client->rpc(QStringLiteral("get_user_referrals"), Json{{"referrer_user_id", nullptr}}))
                  .status(),
              401);

    signInAlice(*client);
    EXPECT_EQ(runTask(client->rpc(QStringLiteral("is_user_active_team_member"),
                                  Json{{"p_user_id", alice.toStdString()}})),
              Json(true));
    // A scalar reply stays scalar: a known code returns bob's id as a JSON string. An unknown code
    // returns JSON null, not an error.
    EXPECT_EQ(runTask(client->rpc(QStringLiteral("get_user_id_by_referral_code"),
                                  Json{{"referral_code_input", "BOB2026"}})),
              Json(bob));
    EXPECT_TRUE(runTask(client->rpc(QStringLiteral("get_user_id_by_referral_code"),
                                    Json{{"referral_code_input", "NOPE"}}))
                    .is_null());
    const Json referrals = runTask(
        client->rpc(QStringLiteral("get_user_referrals"), Json{{"referrer_user_id", alice.toStdString()}}));
    // Two referral rows come back in the order shown, and the second has a null email.
    ASSERT_EQ(referrals.size(), 2u);
    EXPECT_EQ(referrals[0]["user_id"], bob.toStdString());
    EXPECT_TRUE(referrals[1]["email"].is_null()); // a referred user without an address
    // An unknown procedure yields a 404. A name carrying a path segment is refused with code
    // invalidName instead of being resolved as a path to the users table.
    EXPECT_EQ(expectBackendError(client->rpc(QStringLiteral("no_such_procedure"))).status(), 404);
    EXPECT_EQ(expectBackendError(client->rpc(QStringLiteral("rpc/../users"))).code(),
              QStringLiteral("invalidName"));

    // The edge function accepts alice's id in upper case and returns her profile with the id in
    // lower case.
    const Json own = runTask(client->invokeFunction(QStringLiteral("get-user-by-id"),
                                                    Json{{"userId", alice.toUpper().toStdString()}}));
    EXPECT_EQ(
        own,
        Json::parse(
            R"({"id":"11111111-1111-4111-8111-111111111111","first_name":"Alice","last_name":"Archer","email":"alice@example.com","is_affiliate":true})"));
    // An id that matches no user makes the function reply 404, which surfaces as a BackendError.
    EXPECT_EQ(
        expectBackendError(client->invokeFunction(QStringLiteral("get-user-by-id"),
                                                  Json{{"userId", "00000000-0000-4000-8000-000000000000"}}))
            .status(),
        404);

    const Json report{{"description", "Crash"},
                      {"steps", ""},
                      {"severity", "high"},
                      {"userId", alice.toStdString()},
                      {"userEmail", "alice@example.com"},
                      {"appVersion", "1.0.0"},
                      {"osVersion", "Debian 12"}};
    // The function reports success, and the report's description is stored as the first
    // bug_reports row.
    EXPECT_TRUE(
        runTask(client->invokeFunction(QStringLiteral("submit-bug-report"), report))["success"].get<bool>());
    EXPECT_EQ(standin.rows(QStringLiteral("bug_reports"))[0]["description"], "Crash");
    const auto entry = standin.requestsTo(QStringLiteral("/functions/v1/submit-bug-report")).at(0);
    EXPECT_EQ(entry["bearer"], "token");
}

TEST_F(DataTest, InjectedFaultsAndDroppedConnectionsBecomeErrorsWithoutBodies)
{
    using Fault = StandinProcess::Fault;
    struct Case
    {
        const char* name;
        Fault fault;
        int status;
        const char* code;
    };
    // A 400 ms time-out makes the 2000 ms late-reply fault trip the client's time-out quickly. It
    // shadows the fixture's client for this test only.
    auto client = makeClient(std::nullopt, 400);
    const QString path = QStringLiteral("/rest/v1/app_versions");
    // Each case arms one kind of fault on the same path: an HTTP status with a body, a malformed
    // body, a dropped connection, or a delay in milliseconds. Failures without an HTTP reply carry
    // status 0 and a client-side code.
    const Case cases[] = {
        {"server error", Fault{path, {}, 503, Json{{"message", "db password is hunter2"}}}, 503, "http503"},
        {"malformed body", Fault{path, {}, 0, {}, 0, true}, 0, "decodingFailed"},
        {"dropped connection", Fault{path, {}, 0, {}, 0, false, true}, 0, "networkFailed"},
        {"late reply", Fault{path, {}, 0, {}, 2000}, 0, "timedOut"},
    };
    for (const auto& c : cases) {
        standin.setFault(c.fault);
        const BackendError e =
            expectBackendError(client->from(QStringLiteral("app_versions")).select().execute());
        EXPECT_EQ(e.status(), c.status) << c.name;
        EXPECT_EQ(e.code().toStdString(), c.code) << c.name;
        // Every error keeps the request path, whatever kind of failure produced it.
        EXPECT_EQ(e.path(), path) << c.name;
        // fullDescription() must not carry text from a server error body, so the 503 message never
        // reaches it.
        EXPECT_FALSE(e.fullDescription().contains(QStringLiteral("hunter2"))) << c.name;
        // Faults are cleared before the follow-up request, which must then succeed with all three
        // rows.
        standin.clearFaults();
        // The stand-in lives on after a client gave up, and serves the next request.
        EXPECT_EQ(runTask(client->from(QStringLiteral("app_versions")).select().execute()).size(), 3u)
            << c.name;
    }
}

TEST_F(DataTest, ARefusedConnectionIsANetworkError)
{
    // The URL is kept before stopping, so the new client targets a port with nothing listening.
    const QUrl url = standin.baseUrl();
    standin.stop();
    BackendConfig config;
    config.baseUrl = url;
    config.anonKey = StandinProcess::anonKey();
    // A separate client on a default configuration apart from URL and key, so the fixture's client
    // plays no part.
    auto c = std::make_unique<BackendClient>(config, std::make_unique<MemorySessionStore>(), systemClock);
    const BackendError e =
        expectBackendError(c->rpc(QStringLiteral("check_workos_organization"), Json{{"email", "a@b.c"}}));
    // A refused connection is classed as a transport failure and carries the generic network
    // message, not server text.
    EXPECT_TRUE(e.isTransport());
    EXPECT_EQ(e.message(), QStringLiteral("Network connection failed"));
}

} // namespace
} // namespace tarrow::test
