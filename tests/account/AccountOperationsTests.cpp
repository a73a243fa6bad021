// The account operations of the sign-in pages, against the stand-in.
#include "AccountTestFixture.h"
#include "account/AuthError.h"
#include "account/AuthHelpers.h"
#include "platform/foundation/ProductAddresses.h"
#include "platform/workspace/sim/SimUrlOpener.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

using namespace tarrow;
using namespace tarrow::test;

namespace {
class AccountOperationsTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        qputenv("TARROW_WEB_API_URL",
                standin.baseUrl().resolved(QUrl(QStringLiteral("/api/v1"))).toString().toUtf8());
    }

    // Follows the sign-in URL one hop, as the browser would.
    // The query of the callback the browser is sent back to: "code" and "state".
    QUrlQuery authorizeInBrowser(const QUrl& url)
    {
        QNetworkAccessManager nam;
        QNetworkRequest request(url);
        // Manual redirects keep the reply on the authorize endpoint's own answer, so its Location
        // header can be read instead of being followed.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(nam.get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Blocks in a local event loop until the reply finishes; the unique_ptr deletes the reply
        // when the helper returns.
        loop.exec();
        return QUrlQuery(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
    }

    // Flushes toasts queued on the main loop.
    void flush()
    {
        pump([] { return false; }, 0, 2);
    }

    SimUrlOpener browser;
};
} // namespace

// The rule under test: full_name wins over name, the first whitespace-separated word is the first
// name, and what follows the run of spaces is the last name. Example: "Ada  Byron King" gives
// "Ada" and "Byron King". A number is taken as its text ("42"), and blank or missing names give
// two empty strings.
TEST(AuthHelpersNames, FirstWordAndTheRestFromFullNameElseName)
{
    struct Case
    {
        Json metadata;
        QString first, last;
    };
    const Case cases[] = {
        {Json::object(), "", ""},
        {{{"full_name", "Ada  Byron King"}}, "Ada", "Byron King"},
        {{{"full_name", "Cher"}}, "Cher", ""},
        {{{"name", "Grace Hopper"}}, "Grace", "Hopper"},
        {{{"full_name", "Full Name"}, {"name", "Other Name"}}, "Full", "Name"},
        {{{"avatar", "x"}}, "", ""},
        {{{"full_name", 42}}, "42", ""},
        {{{"full_name", "   "}}, "", ""},
    };
    for (const Case& c : cases) {
        const auto [first, last] = AuthHelpers::namesFromMetadata(c.metadata);
        EXPECT_EQ(first, c.first) << c.metadata.dump();
        EXPECT_EQ(last, c.last) << c.metadata.dump();
    }
}

TEST_F(AccountOperationsTest, SignUpRegistersTheNewUserWithTheWebApi)
{
    // Sign-up sends the first and last name as auth user metadata, then registers the new user
    // with the web API.
    run(AuthHelpers::signUpWithWebAPI(*session, "dora@example.com", "dora-password-1", "Dora", "Diaz"));
    const Json signup = lastBody(QStringLiteral("/auth/v1/signup"), "POST");
    EXPECT_EQ(signup["data"], Json({{"firstName", "Dora"}, {"lastName", "Diaz"}}));
    const Json registration = lastBody(QStringLiteral("/api/v1/auth/signup"), "POST");
    ASSERT_TRUE(registration.is_object());
    const std::string id = registration["user_id"];
    // The id is compared with its own upper-cased form, so any lower-case letter in it fails the
    // check.
    EXPECT_EQ(QString::fromStdString(id), QString::fromStdString(id).toUpper()) << "upper-case UUID text";
    EXPECT_EQ(registration["email"], "dora@example.com");
    EXPECT_EQ(registration["first_name"], "Dora");
    EXPECT_EQ(registration["last_name"], "Diaz");
    EXPECT_EQ(registration["referrer_code"], "");
    EXPECT_EQ(registration["signup_platform"], "macOS");
    EXPECT_TRUE(log.contains(QStringLiteral("Vercel response was: User registered successfully")));
}

TEST_F(AccountOperationsTest, FailedRegistrationShowsItsToastThrowsAndDeletesNobodyElse)
{
    signIn(); // Alice's session is no credential for removing the new user
    // The web API registration answers 500 after the auth sign-up has succeeded.
    standin.setFault(fault(QStringLiteral("/api/v1/auth/signup"), {}, 500));
    const QString error = failureOf(
        AuthHelpers::signUpWithWebAPI(*session, "erin@example.com", "erin-password-1", "Erin", "E"));
    EXPECT_FALSE(error.isEmpty());
    flush();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, QStringLiteral("Error while signing up. Please contact %1.")
                                   .arg(ProductAddresses::current().supportEmail));
    EXPECT_EQ(toasts[0].kind, ToastKind::error);
    EXPECT_EQ(toasts[0].seconds, 3.0);
    // No DELETE may appear in the log, so no account is removed as part of the failure.
    for (const QString& line : requestLines())
        EXPECT_FALSE(line.startsWith(QStringLiteral("DELETE"))) << line.toStdString();

    // Nothing at all when the auth sign-up itself fails.
    standin.clearLog();
    toasts.clear();
    EXPECT_FALSE(
        failureOf(AuthHelpers::signUpWithWebAPI(*session, "alice@example.com", "x-password-1", "A", "B"))
            .isEmpty());
    flush();
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(requestLines(), QStringList({"POST /auth/v1/signup"}));
}

TEST_F(AccountOperationsTest, BrowserRegistrationFailuresBecomeToastsExceptDuplicates)
{
    AuthUser alice;
    alice.id = aliceId;
    alice.email = QStringLiteral("alice@example.com");
    // The duplicate answer counts as success here, so it must show no toast.
    run(AuthHelpers::registerWithWebAPI(*session, alice)); // her row exists: "23505"
    flush();
    EXPECT_TRUE(toasts.empty());

    // A user without an e-mail is refused before any request is made.
    AuthUser noMail;
    noMail.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    run(AuthHelpers::registerWithWebAPI(*session, noMail));
    flush();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, QStringLiteral("Error signing up"));
    EXPECT_EQ(toasts[0].description, QStringLiteral("No valid email found."));
    EXPECT_EQ(toasts[0].seconds, 4.0);
    // The one request counted is Alice's, from the first call.
    EXPECT_EQ(requestCount(QStringLiteral("/api/v1/auth/signup")), 1) << "no request without an e-mail";
}

TEST_F(AccountOperationsTest, BrowserSignInWithReferralRunsInOrderAndReloadsTheUser)
{
    standin.setOAuthIdentity(QStringLiteral("erin@example.com"), Json{{"full_name", "Erin  de Vries"}});
    run(AuthHelpers::signInWithGoogle(*session, browser));
    ASSERT_EQ(browser.opened().size(), 1);
    const QUrlQuery query(browser.opened()[0]);
    EXPECT_EQ(query.queryItemValue("provider"), QStringLiteral("google"));
    EXPECT_TRUE(query.queryItemValue("redirect_to", QUrl::FullyDecoded)
                    .startsWith(ProductAddresses::current().websiteRoot + "/success-open-app"));
    // Plays the browser's part: the authorize request is answered with a redirect whose query
    // holds the code and state that completeOAuthSignIn needs.
    const QUrlQuery callback = authorizeInBrowser(browser.opened()[0]);
    const QString code = callback.queryItemValue(QStringLiteral("code"));
    ASSERT_FALSE(code.isEmpty());

    standin.clearLog();
    run(AuthHelpers::completeOAuthSignIn(*session, code, QStringLiteral("ALICE2026"),
                                         callback.queryItemValue(QStringLiteral("state"))));
    const QStringList lines = requestLines();
    ASSERT_GE(lines.size(), 5);
    // The order checked is the code exchange for a session, the web API registration, the
    // referral-code lookup, writing the referrer onto the user row, then reloading that row.
    EXPECT_EQ(lines.mid(0, 5), QStringList({"POST /auth/v1/token", "POST /api/v1/auth/signup",
                                            "POST /rest/v1/rpc/get_user_id_by_referral_code",
                                            "PATCH /rest/v1/users", "GET /rest/v1/users"}));
    const Json registration = lastBody(QStringLiteral("/api/v1/auth/signup"), "POST");
    EXPECT_EQ(registration["first_name"], "Erin");
    EXPECT_EQ(registration["last_name"], "de Vries");
    // The referral goes through the lookup and the row update, not through the registration body.
    EXPECT_EQ(registration["referrer_code"], "");
    EXPECT_EQ(lastBody(QStringLiteral("/rest/v1/rpc/get_user_id_by_referral_code"), "POST"),
              Json({{"referral_code_input", "ALICE2026"}}));
    ASSERT_TRUE(session->currentUser());
    EXPECT_EQ(session->currentUser()->referrerId, QUuid(aliceId));
    ASSERT_TRUE(session->referringUser());
    EXPECT_EQ(session->referringUser()->firstName, QStringLiteral("Alice"));
    EXPECT_FALSE(session->referringUser()->email); // another user's address is not handed out
}

TEST_F(AccountOperationsTest, BrowserReturnFailures)
{
    // With no code, state or referral, the call fails before sending anything.
    QString error =
        failureOf(AuthHelpers::completeOAuthSignIn(*session, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(error, QString::fromUtf8(AuthError(AuthError::Case::invalidCodeReceived).what()));
    EXPECT_TRUE(requestLines().isEmpty());

    // An unknown referral code: three lookups, 2 s and 4 s apart, then userNotFound.
    standin.setOAuthIdentity(QStringLiteral("finn@example.com"), Json{{"name", "Finn"}});
    run(AuthHelpers::signInWithApple(*session, browser));
    const QUrlQuery callback = authorizeInBrowser(browser.opened().back());
    error = failureOf(AuthHelpers::completeOAuthSignIn(
        *session, callback.queryItemValue(QStringLiteral("code")), QStringLiteral("NOBODY"),
        callback.queryItemValue(QStringLiteral("state"))));
    EXPECT_EQ(error, QString::fromUtf8(AuthError(AuthError::Case::userNotFound).what()));
    EXPECT_EQ(requestCount(QStringLiteral("/rest/v1/rpc/get_user_id_by_referral_code")), 3);
    EXPECT_TRUE(log.contains(QStringLiteral("Attempt 1 failed, retrying in 2.0 seconds...")));
    EXPECT_TRUE(log.contains(QStringLiteral("Attempt 2 failed, retrying in 4.0 seconds...")));
    EXPECT_TRUE(backend->currentSession()) << "the user stays signed in";
}

TEST_F(AccountOperationsTest, SingleSignOnLookupAndBrowser)
{
    struct Case
    {
        const char* email;
        std::optional<QString> result;
    };
    // Three outcomes are checked: a connection id, an empty string for an organisation with no
    // connection, and nullopt for an unknown domain.
    const Case cases[] = {{"ann@archers.example", QStringLiteral("conn_archers_01")},
                          {"bea@noconn.example", QString()},
                          {"cid@elsewhere.example", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(run(AuthHelpers::checkSSOOrganization(*session, c.email)), c.result) << c.email;
    // The lookup RPC takes the e-mail address as its only argument; the body checked belongs to
    // the last case.
    EXPECT_EQ(lastBody(QStringLiteral("/rest/v1/rpc/check_workos_organization"), "POST"),
              Json({{"email", "cid@elsewhere.example"}}));

    // A 200 answer in an unexpected shape must read as no organisation, not as a connection.
    auto odd = fault(QStringLiteral("/rest/v1/rpc/check_workos_organization"), {}, 200);
    odd.body = Json::array({true});
    standin.setFault(odd);
    EXPECT_EQ(run(AuthHelpers::checkSSOOrganization(*session, "ann@archers.example")), std::nullopt);

    // The SSO sign-in opens the browser on the authorize URL with the workos provider and the
    // given connection.
    run(AuthHelpers::signInWithSSO(*session, browser, QStringLiteral("conn_archers_01")));
    const QUrlQuery query(browser.opened().back());
    EXPECT_EQ(query.queryItemValue("provider"), QStringLiteral("workos"));
    EXPECT_EQ(query.queryItemValue("connection"), QStringLiteral("conn_archers_01"));
}

TEST_F(AccountOperationsTest, MailOperationsAndConfirmation)
{
    run(AuthHelpers::resetPassword(*session, "alice@example.com"));
    const Json mail = standin.mail(QStringLiteral("alice@example.com"));
    ASSERT_FALSE(mail.empty());
    EXPECT_EQ(mail.back()["kind"], "recovery");
    EXPECT_EQ(mail.back()["redirect_to"], "tarrow://reset-password");

    run(AuthHelpers::sendEmailOTP(*session, "gus@example.com"));
    EXPECT_FALSE(standin.mail(QStringLiteral("gus@example.com")).empty()) << "the user may be created";

    // With nobody signed in, the answer is unknown rather than false.
    EXPECT_EQ(run(AuthHelpers::isEmailConfirmed(*session)), std::nullopt) << "nobody signed in";
    signIn();
    EXPECT_EQ(run(AuthHelpers::isEmailConfirmed(*session)), std::optional<bool>(true));
    // At least two token POSTs are expected: the sign-in and a refresh before the user is read.
    EXPECT_GE(requestCount(QStringLiteral("/auth/v1/token")), 2) << "the session was refreshed first";
}
