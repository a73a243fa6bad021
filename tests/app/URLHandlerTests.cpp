/*
 * Tests drive URLHandler through a fixture of recording fakes: a sign-in-pending flag, a
 * completion coroutine that stores each login callback and can throw, a toast recorder and a
 * password-reset receiver. The tables check four things. A link is accepted only when its scheme
 * and host match and the matching flow is waiting. Repeated query items resolve to the later one.
 * A failed sign-in shows a particular error toast. Only the scheme and host of a link are logged.
 * Failure cases wait on loginCallbackFinished because completion runs as a coroutine, not inline.
 */
#include "account/AuthError.h"
#include "app/links/PasswordResetLinkReceiver.h"
#include "app/links/URLHandler.h"
#include "platform/foundation/Logger.h"
#include "support/TestHelpers.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

// The awaiting flag answers whether a reset link is expected; tokens records each token handed
// over.
struct RecordingReset final : PasswordResetLinkReceiver
{
    bool awaiting = true;
    QStringList tokens;
    bool isAwaitingPasswordResetLink() const override { return awaiting; }
    void handlePasswordResetLink(const QString& token) override { tokens << token; }
};

// A handler over recording fakes: the sign-in completion fails with `failure` when set.
struct Fixture
{
    bool pending = true;
    QList<URLHandler::LoginCallback> completed;
    std::function<void()> failure;
    QList<ToastRequest> toasts;
    RecordingReset reset;
    // handler is declared after the fields its lambdas read, so they exist by the time it is
    // built. The completion lambda records the callback before it may throw, so a failed sign-in
    // still counts as delivered.
    URLHandler handler{[this] { return pending; },
                       [this](URLHandler::LoginCallback callback) -> QCoro::Task<> {
                           completed << callback;
                           if (failure) failure();
                           co_return;
                       },
                       [this](const ToastRequest& toast) { toasts << toast; }};
    // Connects the receiver on construction; tests that need none clear it afterwards.
    Fixture() { handler.setPasswordResetLinkReceiver(&reset); }
};

} // namespace

TEST(URLHandler, AcceptsOnlyItsOwnLinksWhileTheyAreExpected)
{
    using O = URLHandler::Outcome;
    struct Case
    {
        const char* url;
        bool signInPending;
        bool resetRequested;
        O outcome;
    };
    const Case cases[] = {
        {"tarrow://login-callback?code=abcdefgh1234", true, false, O::loginCallback},
        {"TARROW://Login-Callback?code=abcdefgh1234", true, false, O::loginCallback}, // QUrl lower-cases both
        {"tarrow://reset-password?token=t1", false, true, O::resetLink},
        // Unsolicited: nothing started here is waiting for them.
        {"tarrow://login-callback?code=abcdefgh1234", false, true, O::dropped},
        {"tarrow://reset-password?token=t1", true, false, O::dropped},
        // The word elsewhere than the host does not count.
        {"tarrow://other/reset-password?token=t1", true, true, O::dropped},
        {"tarrow://x?next=login-callback&code=c", true, true, O::dropped},
        {"tarrow:login-callback?code=c", true, true, O::dropped},
        {"tarrow://login-callback.example.com?code=c", true, true, O::dropped},
        {"https://login-callback?code=c", true, true, O::dropped},
        {"tarrowx://reset-password?token=t", true, true, O::dropped},
        {"", true, true, O::dropped},
        {"not a url at all", true, true, O::dropped},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case, so recordings from one URL never count for another.
        Fixture f;
        f.pending = c.signInPending;
        f.reset.awaiting = c.resetRequested;
        EXPECT_EQ(f.handler.handleURL(QUrl(QString::fromUtf8(c.url))), c.outcome) << c.url;
        EXPECT_EQ(f.completed.size(), c.outcome == O::loginCallback ? 1 : 0) << c.url;
        EXPECT_EQ(f.reset.tokens.size(), c.outcome == O::resetLink ? 1 : 0) << c.url;
        // Neither accepted nor dropped links toast; only a failing completion does.
        EXPECT_TRUE(f.toasts.isEmpty()) << c.url;
    }
}

TEST(URLHandler, ResetLinkWithoutReceiverIsDropped)
{
    Fixture f;
    f.handler.setPasswordResetLinkReceiver(nullptr);
    // Even with a reset awaited (the fixture's default), a link with no receiver is dropped.
    EXPECT_EQ(f.handler.handleURL(QUrl("tarrow://reset-password?token=t1")), URLHandler::Outcome::dropped);
}

TEST(URLHandler, ReadsQueryItemsTheLaterOneWinning)
{
    struct Case
    {
        const char* url;
        std::optional<QString> code, ref, state;
    };
    const Case cases[] = {
        {"tarrow://login-callback?code=abc&ref=R1&ref=R2&state=s", "abc", "R2", "s"},
        {"tarrow://login-callback?ref=R1", std::nullopt, "R1", std::nullopt},
        {"tarrow://login-callback?code=a%2Bb%20c&code=", "", std::nullopt, std::nullopt},
        // An item without "=" removes an earlier one of its name.
        {"tarrow://login-callback?code=abc&code", std::nullopt, std::nullopt, std::nullopt},
        {"tarrow://login-callback?code=a%2Bb%20c", "a+b c", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.handler.handleURL(QUrl(QString::fromUtf8(c.url)));
        // Sign-in is pending by default, so every case must reach completion exactly once.
        ASSERT_EQ(f.completed.size(), 1) << c.url;
        EXPECT_EQ(f.completed[0].code, c.code) << c.url;
        EXPECT_EQ(f.completed[0].referralCode, c.ref) << c.url;
        EXPECT_EQ(f.completed[0].state, c.state) << c.url;
    }

    const std::pair<const char*, const char*> resets[] = {
        {"tarrow://reset-password?token=first&token=second", "second"},
        {"tarrow://reset-password", ""},
        {"tarrow://reset-password?token=a%26b", "a&b"},
    };
    for (const auto& [url, token] : resets) {
        Fixture f;
        f.handler.handleURL(QUrl(QString::fromUtf8(url)));
        EXPECT_EQ(f.reset.tokens, QStringList{QString::fromUtf8(token)}) << url;
    }
}

TEST(URLHandler, FailedSignInShowsAnAuthenticationErrorToast)
{
    struct Case
    {
        std::function<void()> failure;
        QString text;
    };
    // AuthError cases map to fixed texts. The runtime error about the code verifier becomes the
    // generic invalid-link text; the other runtime error shows its own message.
    const Case cases[] = {
        {[] { throw AuthError(AuthError::Case::invalidCodeReceived); },
         "Invalid code received. Please restart the sign-in process."},
        {[] { throw AuthError(AuthError::Case::userNotFound); }, "User account not found."},
        {[] { throw AuthError(AuthError::Case::signInFailed); },
         "Failed to sign in. Please check your credentials and try again."},
        {[] { throw RuntimeError("invalid request: both auth code and code verifier should be non-empty"); },
         "Invalid link. Please restart the login process if necessary."},
        {[] { throw RuntimeError("The sign-in code has expired."); }, "The sign-in code has expired."},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.failure = c.failure;
        QSignalSpy finished(&f.handler, &URLHandler::loginCallbackFinished);
        f.handler.handleURL(QUrl("tarrow://login-callback?code=used-code"));
        // Completion runs as a coroutine, so the test waits for loginCallbackFinished instead of
        // checking right after handleURL.
        ASSERT_TRUE(test::waitUntil([&] { return finished.size() == 1; })) << c.text.toStdString();
        EXPECT_FALSE(finished[0][0].toBool());
        ASSERT_EQ(f.toasts.size(), 1);
        EXPECT_EQ(f.toasts[0].title, "Authentication Error");
        EXPECT_EQ(f.toasts[0].description, c.text);
        EXPECT_EQ(f.toasts[0].kind, ToastKind::error);
        // Failure toasts are errors shown for 5 seconds, whatever the cause.
        EXPECT_EQ(f.toasts[0].seconds, 5.0);
    }

    Fixture ok;
    QSignalSpy finished(&ok.handler, &URLHandler::loginCallbackFinished);
    ok.handler.handleURL(QUrl("tarrow://login-callback?code=good-code"));
    ASSERT_TRUE(test::waitUntil([&] { return finished.size() == 1; }));
    EXPECT_TRUE(finished[0][0].toBool());
    EXPECT_TRUE(ok.toasts.isEmpty());
}

// Codes and tokens are credentials: only the scheme and host of a link reach the log.
TEST(URLHandler, LogsSchemeAndHostOnly)
{
    LogCapture log;
    Fixture f;
    f.handler.handleURL(QUrl("tarrow://login-callback?code=SECRETCODE1234&ref=REFCODE"));
    f.handler.handleURL(QUrl("tarrow://reset-password?token=SECRETTOKEN"));
    // With no sign-in pending the third link is dropped, yet it is still logged; its path and
    // query must not appear in the log.
    f.pending = false;
    f.handler.handleURL(QUrl("tarrow://login-callback/SECRETPATH?code=SECRETCODE5678"));
    EXPECT_TRUE(log.contains("Received URL: tarrow://login-callback"));
    EXPECT_TRUE(log.contains("Received URL: tarrow://reset-password"));
    const QString all = log.lines().join('\n');
    for (const char* secret : {"SECRET", "REFCODE"})
        EXPECT_FALSE(all.contains(secret)) << all.toStdString();
}
