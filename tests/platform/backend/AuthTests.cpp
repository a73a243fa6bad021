// The client's auth against the stand-in: sessions, events, refresh rotation, one-time codes,
// PKCE and sign-out.
#include "BackendTestSupport.h"

#include "platform/foundation/Logger.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace tarrow::test {
namespace {

using Json = nlohmann::ordered_json;

// Adds nothing to BackendFixture. The tests use its client, the standin server's request log, mail
// and faults, lastStore (what the session store last holds) and events, where each auth event is
// recorded by name plus "+session" when a session came with it.
class AuthTest : public BackendFixture
{
};

TEST_F(AuthTest, PasswordSignInEmitsSignedInStoresSessionAndLogsNoSecret)
{
    LogCapture logs;
    const AuthSession s = signInAlice(*client);
    EXPECT_EQ(s.user.id, alice);
    EXPECT_EQ(s.user.email.value_or(QString()), QStringLiteral("alice@example.com"));
    EXPECT_TRUE(s.user.isEmailConfirmed());
    EXPECT_FALSE(s.isExpired(QDateTime::currentDateTimeUtc()));
    EXPECT_EQ(events, QStringList{QStringLiteral("SIGNED_IN+session")});
    ASSERT_TRUE(lastStore->value());
    // The stored bytes carry the refresh token, which is what lets a new client restore the
    // session.
    EXPECT_TRUE(lastStore->value()->contains(s.refreshToken.toUtf8()));

    // The standin logs each request with its secrets replaced by <redacted>; before a session
    // exists, a request goes out with the API key and the anon bearer.
    const auto entry = standin.requestsTo(QStringLiteral("/auth/v1/token")).at(0);
    EXPECT_EQ(entry["query"]["grant_type"], "password");
    EXPECT_EQ(entry["body"]["password"], "<redacted>");
    EXPECT_TRUE(entry["apikey"].get<bool>());
    EXPECT_EQ(entry["bearer"], "anon");

    // A wrong password fails with the server's 400, code and message, and the password never
    // appears in the error's text.
    const BackendError e = expectBackendError(
        client->signInWithPassword(QStringLiteral("alice@example.com"), QStringLiteral("wrong-password")));
    EXPECT_EQ(e.status(), 400);
    EXPECT_EQ(e.code(), QStringLiteral("invalid_credentials"));
    EXPECT_EQ(e.message(), QStringLiteral("Invalid login credentials"));
    EXPECT_FALSE(e.fullDescription().contains(QStringLiteral("wrong-password")));
    EXPECT_TRUE(client->currentSession()); // a failed sign-in keeps the session there was
    // No log line written during the sign-in or the failed attempt contains the access token.
    for (const auto& line : logs.lines())
        EXPECT_FALSE(line.contains(s.accessToken)) << line.toStdString();
}

// The offline backend's answer when its data file cannot be written (a full disk): the reason is
// the application's own text, never the server's free text.
TEST_F(AuthTest, AStorageFailureOfTheOfflineBackendIsShownWithItsReason)
{
    // The body's error_code decides the message shown; its msg text is ignored.
    StandinProcess::Fault full;
    full.path = QStringLiteral("/auth/v1/token");
    full.status = 500;
    full.body = Json{{"code", 500}, {"error_code", "offline_storage_failed"}, {"msg", "free text"}};
    standin.setFault(full);
    const BackendError e = expectBackendError(
        client->signInWithPassword(QStringLiteral("alice@example.com"), QStringLiteral("alice-password-1")));
    EXPECT_EQ(e.status(), 500);
    EXPECT_EQ(e.message(),
              QStringLiteral("Tarrow could not save its offline data: the disk may be full. Free "
                             "some space, then try again."));
}

TEST_F(AuthTest, InitializeRestoresTheStoredSessionAndRefreshesAnExpiredOne)
{
    const AuthSession s = signInAlice(*client);
    const QByteArray stored = *lastStore->value();

    // A client made over the stored bytes gets the same access token back from initialize.
    auto restored = makeClient(stored);
    events.clear();
    runTask(restored->initialize());
    EXPECT_EQ(events, QStringList{QStringLiteral("INITIAL_SESSION+session")});
    EXPECT_EQ(restored->currentSession()->accessToken, s.accessToken);

    Json expired = Json::parse(stored.toStdString());
    // Moving expires_at a minute into the past makes initialize refresh first, so TOKEN_REFRESHED
    // comes before INITIAL_SESSION and the token changes.
    expired["expires_at"] = QDateTime::currentSecsSinceEpoch() - 60;
    auto stale = makeClient(QByteArray::fromStdString(expired.dump()));
    events.clear();
    runTask(stale->initialize());
    EXPECT_EQ(events, (QStringList{QStringLiteral("TOKEN_REFRESHED+session"),
                                   QStringLiteral("INITIAL_SESSION+session")}));
    EXPECT_NE(stale->currentSession()->accessToken, s.accessToken);

    // With nothing stored, initialize still reports INITIAL_SESSION, only without a session, and
    // session() then fails as sessionMissing.
    auto empty = makeClient();
    events.clear();
    runTask(empty->initialize());
    EXPECT_EQ(events, QStringList{QStringLiteral("INITIAL_SESSION")});
    EXPECT_TRUE(expectBackendError(empty->session()).isSessionMissing());
}

TEST_F(AuthTest, RefreshRotatesTokensAndConcurrentCallsShareOneRequest)
{
    const AuthSession first = signInAlice(*client);
    events.clear();
    // Both refreshes are started before either is awaited; they must share one token request, one
    // event and the same rotated tokens.
    auto a = client->refreshSession();
    auto b = client->refreshSession();
    const AuthSession ra = runTask(std::move(a));
    const AuthSession rb = runTask(std::move(b));
    EXPECT_NE(ra.refreshToken, first.refreshToken);
    EXPECT_NE(ra.accessToken, first.accessToken);
    EXPECT_EQ(ra.refreshToken, rb.refreshToken);
    EXPECT_EQ(events, QStringList{QStringLiteral("TOKEN_REFRESHED+session")});
    int refreshes = 0;
    for (const auto& e : standin.requestsTo(QStringLiteral("/auth/v1/token")))
        if (e["query"]["grant_type"] == "refresh_token") ++refreshes;
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(standin.requestsTo(QStringLiteral("/auth/v1/token")).back()["body"]["refresh_token"],
              "<redacted>");

    // The old refresh token was spent by the rotation (past the server's short reuse interval).
    standin.advanceClock(12);
    const BackendError spent = expectBackendError(client->refreshSession(first.refreshToken));
    EXPECT_EQ(spent.status(), 400);
    EXPECT_EQ(spent.code(), QStringLiteral("refresh_token_already_used"));
}

// Counts the refresh_token grants the standin received at its token endpoint.
int refreshGrants(StandinProcess& standin)
{
    int n = 0;
    for (const auto& e : standin.requestsTo(QStringLiteral("/auth/v1/token")))
        if (e["query"]["grant_type"] == "refresh_token") ++n;
    return n;
}

TEST_F(AuthTest, AWaiterGetsItsOwnRefreshEvenWhenTheNextHasBegun)
{
    signInAlice(*client);
    std::optional<AuthSession> firstResult;
    // Starts a second refresh the moment the first ends, before the waiter below has resumed.
    auto backToBack = [&]() -> QCoro::Task<AuthSession> {
        firstResult = co_await client->refreshSession();
        co_return co_await client->refreshSession();
    };
    auto chain = backToBack();
    // Created after `chain` has started its first refresh, so it joins that one. It must get the
    // first refresh's session, not the one `chain` starts right after.
    auto waiter = client->refreshSession();
    const AuthSession joined = runTask(std::move(waiter));
    const AuthSession second = runTask(std::move(chain));
    ASSERT_TRUE(firstResult);
    EXPECT_EQ(joined.accessToken, firstResult->accessToken);
    EXPECT_NE(second.accessToken, firstResult->accessToken);
}

TEST_F(AuthTest, ExpiryIsMeasuredOnTheClientsOwnClock)
{
    // This machine's clock runs three hours ahead of the server's.
    VirtualClock ahead(QDateTime::currentDateTimeUtc().addSecs(3 * 3600));
    // A client built directly with a memory store and the skewed clock, so expiry is judged from
    // `ahead`.
    BackendConfig config;
    config.baseUrl = standin.baseUrl();
    config.anonKey = StandinProcess::anonKey();
    BackendClient skewed(config, std::make_unique<MemorySessionStore>(), ahead);
    const AuthSession s = runTask(
        skewed.signInWithPassword(QStringLiteral("alice@example.com"), QStringLiteral("alice-password-1")));
    // A freshly issued token must not look expired even though the server's expiry time lies hours
    // behind this clock, so two user() calls make no refresh.
    EXPECT_FALSE(s.isExpired(ahead.now()));
    runTask(skewed.user());
    runTask(skewed.user());
    EXPECT_EQ(refreshGrants(standin), 0) << "a fresh token was taken for expired";

    // Moving this clock by the token's whole lifetime (expiresIn seconds, given in milliseconds)
    // makes the next user() call refresh exactly once.
    ahead.advance(qint64(s.expiresIn) * 1000);
    runTask(skewed.user());
    EXPECT_EQ(refreshGrants(standin), 1);
}

TEST_F(AuthTest, ARefreshInFlightAtSignOutDoesNotBringTheSessionBack)
{
    signInAlice(*client);
    // The token endpoint answers the next request 500 ms late, once, and logout fails with 503.
    StandinProcess::Fault slow;
    slow.path = QStringLiteral("/auth/v1/token");
    slow.delayMs = 500;
    slow.times = 1;
    standin.setFault(slow);
    StandinProcess::Fault offline; // the server never hears of the sign-out
    offline.path = QStringLiteral("/auth/v1/logout");
    offline.status = 503;
    standin.setFault(offline);
    events.clear();

    // The refresh is still in flight when signOut runs. signOut reports the 503 but clears the
    // session anyway. When the refresh ends, it fails as sessionMissing instead of bringing a
    // session back, and SIGNED_OUT is the only event.
    auto refresh = client->refreshSession();
    EXPECT_EQ(expectBackendError(client->signOut()).status(), 503);
    EXPECT_TRUE(expectBackendError(std::move(refresh)).isSessionMissing());
    // The refresh did reach the server once.
    EXPECT_EQ(refreshGrants(standin), 1);
    EXPECT_FALSE(client->currentSession());
    EXPECT_FALSE(lastStore->value());
    EXPECT_EQ(events, QStringList{QStringLiteral("SIGNED_OUT")});
}

TEST_F(AuthTest, ARevokedRefreshTokenSignsOutAndThenReportsSessionMissing)
{
    signInAlice(*client);
    auto other = makeClient(*lastStore->value()); // the same session on a second client
    runTask(other->initialize());
    runTask(client->refreshSession()); // rotates: the second client's token is now spent
    standin.advanceClock(12);          // and past the server's reuse interval
    events.clear();

    // The spent token is refused with 400, and the client signs itself out.
    const BackendError refused = expectBackendError(other->refreshSession());
    EXPECT_EQ(refused.status(), 400);
    EXPECT_EQ(events, QStringList{QStringLiteral("SIGNED_OUT")});
    EXPECT_FALSE(other->currentSession());

    // With no session left, the next refresh fails as sessionMissing, and that name shows in the
    // full description.
    const BackendError missing = expectBackendError(other->refreshSession());
    EXPECT_TRUE(missing.isSessionMissing());
    EXPECT_TRUE(missing.fullDescription().contains(QStringLiteral("sessionMissing")));
}

TEST_F(AuthTest, SignUpThenVerifyTheMailedCodeSignsIn)
{
    const SignUpResult r =
        runTask(client->signUp(QStringLiteral("new.user@example.com"), QStringLiteral("secret-123"),
                               Json{{"firstName", "New"}, {"lastName", "User"}}));
    // Signing up with an unconfirmed email gives a user but no session, so no event is emitted;
    // the metadata comes back on the user.
    EXPECT_FALSE(r.session);
    EXPECT_FALSE(r.user.isEmailConfirmed());
    EXPECT_EQ(r.user.userMetadata["firstName"], "New");
    EXPECT_TRUE(events.isEmpty());

    // The first mail to the new address holds the code. A wrong code fails with otp_expired before
    // the right one signs in.
    const Json mail = standin.mail(QStringLiteral("new.user@example.com")).at(0);
    EXPECT_EQ(expectBackendError(client->verifyOtp(QStringLiteral("new.user@example.com"),
                                                   QStringLiteral("000000"), OtpType::Signup))
                  .code(),
              QStringLiteral("otp_expired"));
    const AuthSession s = runTask(client->verifyOtp(QStringLiteral("new.user@example.com"),
                                                    QString::fromStdString(mail["token"]), OtpType::Signup));
    EXPECT_TRUE(s.user.isEmailConfirmed());
    EXPECT_EQ(events, QStringList{QStringLiteral("SIGNED_IN+session")});

    // Signing up again with the same address fails with user_already_exists, and a three-digit
    // password fails with weak_password.
    const BackendError dup = expectBackendError(
        client->signUp(QStringLiteral("new.user@example.com"), QStringLiteral("secret-123")));
    EXPECT_EQ(dup.code(), QStringLiteral("user_already_exists"));
    EXPECT_EQ(
        expectBackendError(client->signUp(QStringLiteral("x@example.com"), QStringLiteral("123"))).code(),
        QStringLiteral("weak_password"));
}

TEST_F(AuthTest, EmailCodeAndPasswordRecoveryFlows)
{
    // signInWithOtp mails a code of kind magiclink; verifying it as an Email code signs in as that
    // address's user.
    runTask(client->signInWithOtp(QStringLiteral("bob@example.com")));
    const Json code = standin.mail(QStringLiteral("bob@example.com")).at(0);
    EXPECT_EQ(code["kind"], "magiclink");
    runTask(client->verifyOtp(QStringLiteral("bob@example.com"), QString::fromStdString(code["token"]),
                              OtpType::Email));
    EXPECT_EQ(client->currentSession()->user.id, bob);
    runTask(client->signOut());

    runTask(client->resetPasswordForEmail(QStringLiteral("bob@example.com"),
                                          QUrl(QStringLiteral("tarrow://reset-password"))));
    // The recovery mail is the second to this address and carries the redirect and a token_hash.
    // Verifying the hash emits SIGNED_IN and then PASSWORD_RECOVERY.
    const Json recovery = standin.mail(QStringLiteral("bob@example.com")).at(1);
    EXPECT_EQ(recovery["redirect_to"], "tarrow://reset-password");
    events.clear();
    runTask(client->verifyTokenHash(QString::fromStdString(recovery["token_hash"]), OtpType::Recovery));
    EXPECT_EQ(events, (QStringList{QStringLiteral("SIGNED_IN+session"),
                                   QStringLiteral("PASSWORD_RECOVERY+session")}));
    // Changing the password emits USER_UPDATED; after a sign-out, the new password signs in.
    runTask(client->updateUser(Json{{"password", "brand-new-pass"}}));
    EXPECT_EQ(events.last(), QStringLiteral("USER_UPDATED+session"));
    runTask(client->signOut());
    runTask(client->signInWithPassword(QStringLiteral("bob@example.com"), QStringLiteral("brand-new-pass")));

    // A recovery mail is not sent for unknown addresses, and the answer does not tell.
    runTask(client->resetPasswordForEmail(QStringLiteral("nobody@example.com")));
    EXPECT_TRUE(standin.mail(QStringLiteral("nobody@example.com")).empty());
}

TEST_F(AuthTest, SignOutForgetsTheSessionAndTheServerRefusesItsTokens)
{
    const AuthSession s = signInAlice(*client);
    const QByteArray stored = *lastStore->value();
    events.clear();
    runTask(client->signOut());
    EXPECT_EQ(events, QStringList{QStringLiteral("SIGNED_OUT")});
    EXPECT_FALSE(client->currentSession());
    EXPECT_FALSE(lastStore->value());
    EXPECT_EQ(standin.requestsTo(QStringLiteral("/auth/v1/logout")).at(0)["query"]["scope"], "local");

    // A client restored from the bytes stored before sign-out still holds the old tokens, which
    // the server now refuses: 401 for user() and 400 for a refresh.
    auto stale = makeClient(stored);
    runTask(stale->initialize());
    EXPECT_EQ(expectBackendError(stale->user()).status(), 401);
    EXPECT_EQ(expectBackendError(stale->refreshSession()).status(), 400);
    // Signing out a session the server already ended still signs out here, without an error.
    auto again = makeClient(stored);
    runTask(again->initialize());
    runTask(again->signOut());
    EXPECT_FALSE(again->currentSession());
}

TEST_F(AuthTest, DeleteUserIsAllowedOnlyForTheSignedInUserItself)
{
    signInAlice(*client);
    // Another user's id is refused by the server with not_admin. An id like ../token is refused by
    // the client as invalidUserId, so no request reaches a path built from it.
    EXPECT_EQ(expectBackendError(client->deleteUser(bob)).code(), QStringLiteral("not_admin"));
    EXPECT_EQ(expectBackendError(client->deleteUser(QStringLiteral("../token"))).code(),
              QStringLiteral("invalidUserId"));
    EXPECT_TRUE(standin.requestsTo(QStringLiteral("/auth/v1/admin/users/../token")).empty());
    // Deleting one's own account works, and its password no longer signs in afterwards.
    runTask(client->deleteUser(alice));
    EXPECT_EQ(expectBackendError(client->signInWithPassword(QStringLiteral("alice@example.com"),
                                                            QStringLiteral("alice-password-1")))
                  .status(),
              400);
}

// Follows the authorize URL one hop, as the browser would, and returns the redirect.
QUrl authorize(const QUrl& url)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    // The manual redirect policy stops Qt from following the redirect, so the Location header of
    // the first answer is what comes back.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Spins a local event loop until the reply has finished.
    loop.exec();
    // deleteLater only queues the deletion, so the reply is still alive when its header is read
    // below.
    reply->deleteLater();
    return QUrl(QString::fromUtf8(reply->rawHeader("Location")));
}

TEST_F(AuthTest, PkceExchangeUsesAFreshS256VerifierAndChecksTheCallback)
{
    // Sets the identity the standin's authorize step signs in, which the exchanged session's user
    // must carry.
    standin.setOAuthIdentity(QStringLiteral("olivia@example.com"), Json{{"full_name", "Olivia Oauth"}});
    const QUrl redirect(QStringLiteral("https://tarrow.example/success-open-app"));
    const QUrl first = client->signInWithOAuthUrl(QStringLiteral("google"), redirect);
    const QUrl second = client->signInWithOAuthUrl(QStringLiteral("google"), redirect);
    const QUrlQuery q1(first), q2(second);
    // The challenge is s256 and 43 characters long, a 32-byte SHA-256 digest in unpadded
    // base64url. Two URLs must carry different challenges, so each attempt makes a new verifier.
    EXPECT_EQ(q1.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("s256"));
    EXPECT_EQ(q1.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
    EXPECT_NE(q1.queryItemValue(QStringLiteral("code_challenge")),
              q2.queryItemValue(QStringLiteral("code_challenge")));

    // The first attempt was replaced by the second: its code cannot be exchanged any more.
    const QUrlQuery stale(authorize(first));
    // Exchanging the replaced attempt's code fails with stateMismatch and drops the pending
    // attempt, so any further exchange fails with pkceMissing.
    const BackendError replaced = expectBackendError(client->exchangeCodeForSession(
        stale.queryItemValue(QStringLiteral("code")), stale.queryItemValue(QStringLiteral("state"))));
    EXPECT_EQ(replaced.code(), QStringLiteral("stateMismatch"));
    EXPECT_FALSE(client->hasPendingOAuth());
    EXPECT_EQ(expectBackendError(client->exchangeCodeForSession(QStringLiteral("whatever-code"),
                                                                QStringLiteral("whatever-state")))
                  .code(),
              QStringLiteral("pkceMissing"));

    // A sign-in with an extra connection item. Following its URL one hop must lead back to the
    // given redirect, with the code and state to exchange.
    const QUrl sso =
        client->signInWithOAuthUrl(QStringLiteral("workos"), redirect,
                                   {{QStringLiteral("connection"), QStringLiteral("conn_archers_01")}});
    const QUrl callback = authorize(sso);
    EXPECT_TRUE(callback.toString().startsWith(redirect.toString()));
    const QUrlQuery cb(callback);
    events.clear();
    const AuthSession s = runTask(client->exchangeCodeForSession(cb.queryItemValue(QStringLiteral("code")),
                                                                 cb.queryItemValue(QStringLiteral("state"))));
    EXPECT_EQ(s.user.email.value_or(QString()), QStringLiteral("olivia@example.com"));
    EXPECT_EQ(s.user.userMetadata["full_name"], "Olivia Oauth");
    EXPECT_EQ(events, QStringList{QStringLiteral("SIGNED_IN+session")});
    // The exchange is logged as a pkce grant with its verifier redacted.
    const auto exchange = standin.requestsTo(QStringLiteral("/auth/v1/token")).back();
    EXPECT_EQ(exchange["query"]["grant_type"], "pkce");
    EXPECT_EQ(exchange["body"]["code_verifier"], "<redacted>");

    // A malformed code never reaches the server.
    const QUrl apple = client->signInWithOAuthUrl(QStringLiteral("apple"), redirect);
    // The state travels inside the redirect_to of the authorize URL, so it is read from there,
    // fully decoded.
    const QUrl appleRedirect(
        QUrlQuery(apple).queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded));
    const QString appleState = QUrlQuery(appleRedirect).queryItemValue(QStringLiteral("state"));
    ASSERT_FALSE(appleState.isEmpty());
    // A code holding & is refused as invalidCode, even with the state of a real pending attempt.
    EXPECT_EQ(expectBackendError(client->exchangeCodeForSession(QStringLiteral("x&y"), appleState)).code(),
              QStringLiteral("invalidCode"));
}

} // namespace
} // namespace tarrow::test
