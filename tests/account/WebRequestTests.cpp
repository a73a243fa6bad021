#include "BackendTestFixture.h"
#include "account/AuthHelpers.h"
#include "account/RequestBodies.h"
#include "account/VercelRequests.h"

#include <QNetworkAccessManager>

using namespace tarrow;
using namespace tarrow::test;

// Statuses 401 and 403 give fixed auth texts whatever the body says. Any other status is a server
// error, whose text comes from a string "error", then "message", then "detail", skipping values
// that are not strings. A body that is not a JSON object, or one without any of these, gives
// "Request failed", even on status 200.
TEST(AuthHelpersMapping, FailedRepliesMapToTheirTexts)
{
    struct Case
    {
        int status;
        QByteArray body;
        NetworkError::Kind kind;
        QString text;
    };
    const Case cases[] = {
        {401, R"({"message":"x"})", NetworkError::Kind::authError,
         QStringLiteral("Unauthorized. Please log in again.")},
        {403, "", NetworkError::Kind::authError,
         QStringLiteral("Forbidden. You don't have permission to access this resource.")},
        {500, R"({"error":42,"message":"from message"})", NetworkError::Kind::serverError,
         QStringLiteral("from message")},
        {422, R"({"message":null,"detail":"from detail"})", NetworkError::Kind::serverError,
         QStringLiteral("from detail")},
        {400, R"({"error":"first","message":"second"})", NetworkError::Kind::serverError,
         QStringLiteral("first")},
        {502, "<html>Bad gateway</html>", NetworkError::Kind::serverError, QStringLiteral("Request failed")},
        {502, "", NetworkError::Kind::serverError, QStringLiteral("Request failed")},
        {500, R"(["error"])", NetworkError::Kind::serverError, QStringLiteral("Request failed")},
        {200, "{}", NetworkError::Kind::serverError, QStringLiteral("Request failed")},
    };
    for (const auto& c : cases) {
        const NetworkError e = AuthHelpers::errorForReply(c.status, c.body);
        EXPECT_EQ(e.kind(), c.kind) << c.status << " " << c.body.constData();
        EXPECT_EQ(e.localizedDescription(), c.text) << c.status << " " << c.body.constData();
    }
}

TEST(RequestBodies, AssistantBodyWritesSelectedTextOnlyWhenPresent)
{
    CloudflareOpenAIRequestBody body{
        QStringLiteral("t"), QStringLiteral("w"), QStringLiteral("o"), QStringLiteral("s"), {}};
    // An unset selectedText leaves the key out of the JSON.
    EXPECT_EQ(json::encode(body.toJson()),
              QByteArray(R"({"transcript":"t","windowContext":"w","ocrText":"o","sessionContext":"s"})"));
    // A set but empty value is written as "" and reads back as an empty string.
    body.selectedText = QString();
    EXPECT_EQ(body.toJson().at("selectedText"), "");
    EXPECT_EQ(CloudflareOpenAIRequestBody::fromJson(body.toJson()).selectedText, QString());
}

namespace {
class WebRequestTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        qputenv("TARROW_WEB_API_URL",
                standin.baseUrl().resolved(QUrl(QStringLiteral("/api/v1"))).toString().toUtf8());
    }
    static QString invitePath() { return QStringLiteral("/api/v1/referrals/send-email-invite"); }

    // Runs makeRequest and returns the NetworkError it threw, if any.
    template <typename Envelope> std::optional<NetworkError> failureOf(const QUrl& url, const Json& body)
    {
        std::optional<NetworkError> failure;
        // The lambda captures by reference, which holds because run blocks until the coroutine
        // finishes.
        auto attempt = [&]() -> QCoro::Task<> {
            try {
                co_await AuthHelpers::makeRequest<Envelope>(reporter, url, true, {}, body);
            } catch (const NetworkError& e) {
                failure = e;
            }
        };
        run(attempt());
        return failure;
    }
};
} // namespace

TEST_F(WebRequestTest, InviteSendsTheBearerAndReturnsTheMessage)
{
    signIn();
    // The bearer sent is the token of the session signIn created.
    const auto message = run(VercelRequests::sendEmailInvite(QStringLiteral("friend@example.com"), *session));
    EXPECT_EQ(message, QStringLiteral("Invitation sent to friend@example.com"));
    const Json sent = standin.requestsTo(invitePath());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["bearer"], "token");
    EXPECT_EQ(sent[0]["body"], Json({{"email", "friend@example.com"}}));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Email invite sent successfully: Invitation sent to friend@example.com")));
}

TEST_F(WebRequestTest, InviteWithoutTokenSendsNothing)
{
    const auto message = run(VercelRequests::sendEmailInvite(QStringLiteral("friend@example.com"), *session));
    EXPECT_FALSE(message);
    EXPECT_EQ(requestCount(invitePath()), 0);
    EXPECT_TRUE(
        log.contains(QStringLiteral("!! Unable to send email invite - Network connection failed !!")));
}

TEST_F(WebRequestTest, RefusedRequestIsReportedWithoutSecrets)
{
    signIn();
    standin.setFault(fault(invitePath(), QStringLiteral("POST"), 401));
    EXPECT_FALSE(run(VercelRequests::sendEmailInvite(QStringLiteral("friend@example.com"), *session)));
    EXPECT_TRUE(log.contains(
        QStringLiteral("!! Unable to send email invite - Unauthorized. Please log in again. !!")));
    const auto reported = reporter.errors();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].path, invitePath());
    EXPECT_EQ(reported[0].status, 401);
    EXPECT_EQ(reported[0].message, QStringLiteral("Unauthorized. Please log in again."));
    // The signed-in access token must not appear in any reported field.
    const QString token = backend->currentSession()->accessToken;
    for (const QString& field : {reported[0].domain, reported[0].path, reported[0].message})
        EXPECT_FALSE(field.contains(token));
}

TEST_F(WebRequestTest, MiddlewareRepliesThatDoNotDecodeAreServerErrors)
{
    signIn();
    const QUrl url = standin.baseUrl().resolved(QUrl(QStringLiteral("/llm/normal")));
    // A 200 reply whose body does not decode as the expected response; its "error" text becomes a
    // server error.
    auto ok = fault(QStringLiteral("/llm/normal"), QStringLiteral("POST"), 200);
    ok.body = Json{{"error", "model overloaded"}};
    standin.setFault(ok);
    auto failure = failureOf<CloudflareStandardResponse>(url, Json{{"transcript", "hi"}});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), NetworkError::Kind::serverError);
    EXPECT_EQ(failure->localizedDescription(), QStringLiteral("model overloaded"));

    standin.clearFaults();
    failure = failureOf<CloudflareStandardResponse>(url, Json{{"transcript", "hi"}});
    EXPECT_EQ(failure->localizedDescription(), QStringLiteral("Unauthorized. Please log in again."))
        << "no bearer header was given";
}

TEST_F(WebRequestTest, UnreachableServiceIsNetworkFailed)
{
    QUrl url = standin.baseUrl().resolved(QUrl(QStringLiteral("/api/v1/auth/signup")));
    standin.stop();
    const auto failure = failureOf<VercelStandardResponse>(url, VercelSignupRequest{}.toJson());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), NetworkError::Kind::networkFailed);
    EXPECT_EQ(failure->localizedDescription(), QStringLiteral("Network connection failed"));
    ASSERT_EQ(reporter.errors().size(), 1u);
    EXPECT_EQ(reporter.errors()[0].status, 0);
}

TEST_F(WebRequestTest, StalledServiceFailsInsteadOfHanging)
{
    QNetworkAccessManager& network = AuthHelpers::network();
    const int bound = network.transferTimeout();
    EXPECT_GT(bound, 0) << "without a bound a stalled reply hangs its caller for good";
    EXPECT_LE(bound, 120000);

    // 300 ms against a 2000 ms stall makes the reply time out.
    network.setTransferTimeout(300); // the real bound, shortened for the test
    auto stall = fault(QStringLiteral("/llm/normal"), QStringLiteral("POST"));
    stall.delayMs = 2000;
    standin.setFault(stall);
    const QUrl url = standin.baseUrl().resolved(QUrl(QStringLiteral("/llm/normal")));
    const auto failure = failureOf<CloudflareStandardResponse>(url, Json{{"transcript", "hi"}});
    // The bound is restored before the ASSERT below, which would return early and leave the shared
    // manager's timeout shortened.
    network.setTransferTimeout(bound);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), NetworkError::Kind::networkFailed);
}
