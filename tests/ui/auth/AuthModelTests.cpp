// The sign-in page models over a recording fake of the account services, in virtual time.
#include "FakeAuthServices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "support/TestHelpers.h"
#include "ui/auth/AuthEmailViewModel.h"
#include "ui/auth/AuthLoginViewModel.h"
#include "ui/auth/AuthRegistrationViewModel.h"
#include "ui/auth/AuthVisualCoordinator.h"
#include "ui/auth/ForgotPasswordViewModel.h"
#include "ui/auth/PasswordRules.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using namespace tarrow;
using Pages = AuthVisualCoordinator::AuthPages;

namespace {

// Each test gets its own services, virtual clock and coordinator. Members are built in declaration
// order, so the services and the clock exist before the coordinator that takes them.
class AuthModels : public ::testing::Test
{
protected:
    test::FakeAuthServices services;
    // Time moves only through advance(), so the focus tests can check a delay exactly: for example
    // 299 gives no signal and one more gives it.
    VirtualClock clock;
    AuthVisualCoordinator coordinator{services, clock};

    // The predicate never holds, so each call lasts its whole limit of 20. It is used where work
    // was started without being awaited and must finish before the recorded calls are checked.
    void settle()
    {
        test::waitUntil([] { return false; }, 20);
    }
};

// The expected end of the fixed sign-up failure line in
// AnySignUpFailureShowsTheFixedLineAndADuplicateStartIsIgnored.
const QString support = QStringLiteral("support@tarrow.app");

} // namespace

// --- coordinator and e-mail page ---

TEST_F(AuthModels, CoordinatorStartsOnTheEmailPageAndStoresResetTokensWithoutLoggingThem)
{
    EXPECT_EQ(coordinator.currentStep(), Pages::emailPage);
    EXPECT_EQ(coordinator.currentPage(), QStringLiteral("emailPage"));
    LogCapture log;
    QSignalSpy changed(&coordinator, &AuthVisualCoordinator::resetPasswordTokenChanged);
    coordinator.handlePasswordResetLink(QStringLiteral("tok-secret-1"));
    coordinator.handlePasswordResetLink(QString()); // a link without token: empty, not absent
    coordinator.handlePasswordResetLink(QString());
    // After a token and then an empty one, the optional is engaged and holds an empty string,
    // which is not the same as having no token.
    EXPECT_EQ(coordinator.resetPasswordToken(), std::optional<QString>(QString()));
    EXPECT_EQ(changed.count(), 2); // the same token twice is no change
    EXPECT_EQ(coordinator.currentStep(), Pages::emailPage);
    // Each of the three calls is logged, including the one that changed nothing, but the token
    // itself never is.
    EXPECT_EQ(log.lines().filter(QStringLiteral("Coordinator handling password reset link")).size(), 3);
    EXPECT_FALSE(log.contains(QStringLiteral("tok-secret-1")));
    // An unknown page name is ignored, and the step stays where it was.
    coordinator.setCurrentPage(QStringLiteral("noSuchPage"));
    EXPECT_EQ(coordinator.currentStep(), Pages::emailPage);
}

// The terms URL is built from the fake's websitePage prefix. Only the terms and privacy pages of
// that site are opened; any other host or scheme returns false and adds nothing to
// services.opened.
TEST_F(AuthModels, TermsLinkOpensOnlyTheSitesTwoPages)
{
    EXPECT_EQ(coordinator.termsUrl(), QStringLiteral("https://site.test/terms-of-service"));
    EXPECT_TRUE(coordinator.openTermsLink(coordinator.termsUrl()));
    // Cleared so that the final check sees only what the later three calls opened. The two
    // rejected links must leave it unchanged.
    services.opened.clear();
    EXPECT_TRUE(coordinator.openTermsLink(QStringLiteral("https://site.test/privacy-policy")));
    EXPECT_FALSE(coordinator.openTermsLink(QStringLiteral("https://evil.test/privacy-policy")));
    EXPECT_FALSE(coordinator.openTermsLink(QStringLiteral("file:///etc/passwd")));
    EXPECT_EQ(services.opened, QList<QUrl>{QUrl(QStringLiteral("https://site.test/privacy-policy"))});
}

TEST_F(AuthModels, EmailPageHandsTheAddressOnExactlyAsTypedAndFocusesAfterThreeTenths)
{
    // The address has leading spaces and a non-printing Unicode character. The page neither trims
    // nor validates it and passes it to the coordinator unchanged before moving to registration.
    AuthEmailViewModel model(&coordinator);
    model.setEmail(QStringLiteral("  not an address \u202Eltr"));
    model.continueWithEmail();
    EXPECT_EQ(coordinator.email(), QStringLiteral("  not an address \u202Eltr"));
    EXPECT_EQ(coordinator.currentStep(), Pages::registrationPage);

    // A second page model starts empty even though the coordinator holds an address. goToLogin
    // then hands over that empty field, clearing the coordinator's address.
    AuthEmailViewModel fresh(&coordinator);
    EXPECT_TRUE(fresh.email().isEmpty()); // never pre-filled
    fresh.goToLogin();
    EXPECT_EQ(coordinator.email(), QString());
    EXPECT_EQ(coordinator.currentStep(), Pages::loginPage);

    // The e-mail page asks for focus on "email" at 300 clock units after scheduling, not one unit
    // earlier.
    QSignalSpy focus(&fresh, &AuthPageModel::focusRequested);
    fresh.scheduleFirstFocus();
    clock.advance(299);
    EXPECT_EQ(focus.count(), 0);
    clock.advance(1);
    ASSERT_EQ(focus.count(), 1);
    EXPECT_EQ(focus.at(0).at(0).toString(), QStringLiteral("email"));
}

TEST_F(AuthModels, ProviderButtonsStartOneBrowserSignInPerPressAndSsoKeepsTheCoordinatorEmail)
{
    coordinator.setEmail(QStringLiteral("earlier@example.com"));
    // The Apple call throws inside the fake, but the fake records the call before throwing, so it
    // still appears in the list below.
    services.fail(QStringLiteral("signInWithApple"), QStringLiteral("offline"));
    coordinator.signInWithGoogle();
    coordinator.signInWithGoogle();
    coordinator.signInWithApple();
    // The presses start service calls without awaiting them, so the test waits before reading the
    // recorded calls.
    settle();
    // Each press makes exactly one call, so two Google presses give two calls.
    EXPECT_EQ(services.calls, (QStringList{"signInWithGoogle()", "signInWithGoogle()", "signInWithApple()"}));
    coordinator.showSingleSignOn();
    EXPECT_EQ(coordinator.currentStep(), Pages::ssoPage);
    // A page model made for single sign-on takes the address the coordinator already holds.
    AuthLoginViewModel sso(&coordinator);
    EXPECT_EQ(sso.email(), QStringLiteral("earlier@example.com"));
}

// Offline no browser sign-in can come back: the buttons call nothing and the page says why, until
// the page changes; the single sign-on page (were it reached) asks nothing either.
TEST_F(AuthModels, OfflineProviderButtonsOpenNothingAndSayWhy)
{
    // With services.offline set, none of the three presses reaches the services. Each one replaces
    // the notice text, and the page stays on the e-mail step.
    services.offline = true;
    QSignalSpy notices(&coordinator, &AuthVisualCoordinator::providerNoticeChanged);
    coordinator.signInWithGoogle();
    EXPECT_TRUE(
        coordinator.providerNotice().startsWith(QStringLiteral("Sign-in with Google needs the hosted")));
    coordinator.signInWithApple();
    EXPECT_TRUE(
        coordinator.providerNotice().startsWith(QStringLiteral("Sign-in with Apple needs the hosted")));
    coordinator.showSingleSignOn();
    EXPECT_TRUE(coordinator.providerNotice().startsWith(QStringLiteral("Single sign-on needs the hosted")));
    EXPECT_EQ(coordinator.currentStep(), Pages::emailPage);
    settle();
    EXPECT_TRUE(services.calls.isEmpty()) << services.calls.join(", ").toStdString();
    // The three texts differ, so each press counts as one change.
    EXPECT_EQ(notices.count(), 3);
    // Changing the page clears the notice.
    coordinator.setCurrentStep(Pages::loginPage);
    EXPECT_EQ(coordinator.providerNotice(), QString());

    // The single sign-on page is reached directly here. Its task reports the same offline text as
    // an error line and makes no call.
    coordinator.setCurrentStep(Pages::ssoPage);
    AuthLoginViewModel sso(&coordinator);
    sso.setEmail(QStringLiteral("ann@archers.example"));
    test::runTask(sso.signInWithSSOTask());
    EXPECT_TRUE(sso.errorText().startsWith(QStringLiteral("Single sign-on needs the hosted")));
    EXPECT_TRUE(services.calls.isEmpty()) << services.calls.join(", ").toStdString();
}

// The log-in page shows one message under its form at a time: a provider's notice replaces the
// error line of the last sign-in, and the next failed sign-in replaces the notice.
TEST_F(AuthModels, AProviderNoticeAndAnErrorLineReplaceEachOther)
{
    // Offline only matters for the provider presses here. Password sign-in still calls the
    // services, and that call fails with the scripted text.
    services.offline = true;
    coordinator.setCurrentStep(Pages::loginPage);
    AuthLoginViewModel model(&coordinator);
    model.setEmail(QStringLiteral("ada@example.com"));
    model.setPassword(QStringLiteral("wrong"));
    services.fail(QStringLiteral("signInWithPassword"), QStringLiteral("Invalid login credentials"));
    test::runTask(model.signInTask());
    ASSERT_EQ(model.errorText(), QStringLiteral("Invalid login credentials"));

    // The loop goes over member-function pointers to the three presses. After each one the notice
    // replaces the error line, and a new failed sign-in replaces the notice with the error line
    // again.
    for (const auto press :
         {&AuthVisualCoordinator::signInWithGoogle, &AuthVisualCoordinator::signInWithApple,
          &AuthVisualCoordinator::showSingleSignOn}) {
        (coordinator.*press)();
        EXPECT_FALSE(coordinator.providerNotice().isEmpty());
        EXPECT_FALSE(model.hasErrorMessage()) << model.errorText().toStdString();
        test::runTask(model.signInTask());
        EXPECT_EQ(model.errorText(), QStringLiteral("Invalid login credentials"));
        EXPECT_EQ(coordinator.providerNotice(), QString());
    }
    // An empty field's check is an error line too.
    coordinator.signInWithGoogle();
    // The empty-password check fails before any service call is made, yet it still clears the
    // notice, as a failed call does.
    model.setPassword(QString());
    test::runTask(model.signInTask());
    EXPECT_EQ(model.errorText(), QStringLiteral("Please enter your password"));
    EXPECT_EQ(coordinator.providerNotice(), QString());
}

// Offline the account is ready at sign-up: the way on opens the log-in page on that address.
TEST_F(AuthModels, OfflineTheReadyAccountGoesOnToTheLogInPageWithItsAddress)
{
    // Offline sign-up ends in the confirmation state. The address typed after that is ignored:
    // continueToLogIn hands on the address that was registered.
    services.offline = true;
    coordinator.setCurrentStep(Pages::registrationPage);
    AuthRegistrationViewModel model(&coordinator);
    model.setFullName(QStringLiteral("Olga Offline"));
    model.setLocalEmail(QStringLiteral("olga@example.org"));
    model.setPassword(QStringLiteral("quiet-hills-73"));
    test::runTask(model.signUpTask());
    ASSERT_TRUE(model.showEmailConfirmation());
    model.setLocalEmail(QStringLiteral("changed@example.org"));
    model.continueToLogIn();
    EXPECT_EQ(coordinator.currentStep(), Pages::loginPage);
    EXPECT_EQ(coordinator.email(), QStringLiteral("olga@example.org"));
    AuthLoginViewModel login(&coordinator);
    EXPECT_EQ(login.email(), QStringLiteral("olga@example.org"));
}

// --- log-in and single sign-on ---

struct SignInCase
{
    // Shown by SCOPED_TRACE, so a failing check names its case.
    const char* name;
    QString email, password;
    QString failCall, failText;
    // Copied into services.emailConfirmed; std::nullopt plays a confirmation check that gives no
    // answer.
    std::optional<bool> confirmed;
    QString expectedError; // empty: none
    // The fake formats each entry as name(args joined by "|"). An empty list means validation
    // stopped before any call.
    QStringList expectedCalls;
};

TEST_F(AuthModels, SignInChecksCallsAndReportsInOrder)
{
    const QString verify = QStringLiteral(
        "Please verify your email before signing in. Check your inbox for the verification link.");
    // The checks run in a fixed order: e-mail presence, then password presence, sign-in,
    // confirmation check, and sign-out if unconfirmed. "spaces pass": three spaces count as an
    // entered address, are sent as typed and produce no error. "refused": the failed sign-in stops
    // before the confirmation check, so only one call is recorded.
    const std::vector<SignInCase> cases = {
        {"both empty", "", "", "", "", true, "Please enter your email", {}},
        {"no password", "a@b.co", "", "", "", true, "Please enter your password", {}},
        {"spaces pass", "   ", "pw", "", "", true, "", {"signInWithPassword(   |pw)", "isEmailConfirmed()"}},
        {"refused",
         "a@b.co",
         "bad",
         "signInWithPassword",
         "Invalid login credentials",
         true,
         "Invalid login credentials",
         {"signInWithPassword(a@b.co|bad)"}},
        {"no answer",
         "a@b.co",
         "pw",
         "",
         "",
         std::nullopt,
         "Unable to verify email status",
         {"signInWithPassword(a@b.co|pw)", "isEmailConfirmed()"}},
        // An unconfirmed address is signed out again before the text shows.
        {"unconfirmed",
         "a@b.co",
         "pw",
         "",
         "",
         false,
         verify,
         {"signInWithPassword(a@b.co|pw)", "isEmailConfirmed()", "signOutLocally()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The services and the coordinator are shared by all cases, so the recorded calls,
        // scripted failures and confirmation answer are reset each time.
        services.calls.clear();
        services.failures.clear();
        if (!c.failCall.isEmpty()) services.fail(c.failCall, c.failText);
        services.emailConfirmed = c.confirmed;
        // A fresh page model per case keeps the error line and the loading flag from carrying
        // over.
        AuthLoginViewModel model(&coordinator);
        model.setEmail(c.email);
        model.setPassword(c.password);
        test::runTask(model.signInTask());
        EXPECT_EQ(model.errorText(), c.expectedError);
        EXPECT_FALSE(model.isLoading());
        EXPECT_EQ(services.calls, c.expectedCalls);
    }
}

TEST_F(AuthModels, SecondSignInWhileLoadingIsIgnoredAndAGonePageStillCompletesTheCalls)
{
    // While hold is set, every held call of the fake suspends until release(). The first signIn
    // therefore stays loading with one call recorded, and the second press is dropped.
    services.hold = true;
    auto model = std::make_unique<AuthLoginViewModel>(&coordinator);
    model->setEmail(QStringLiteral("a@b.co"));
    model->setPassword(QStringLiteral("pw"));
    model->signIn();
    EXPECT_TRUE(model->isLoading());
    model->signIn(); // Return again while the first runs
    EXPECT_EQ(services.calls.size(), 1);
    // The page model is destroyed while its sign-in is suspended.
    model.reset(); // the page went away
    // Hold is cleared before release, so the confirmation check that follows runs without waiting.
    // The calls list shows that the task finished without its page.
    services.hold = false;
    services.release();
    settle();
    EXPECT_EQ(services.calls, (QStringList{"signInWithPassword(a@b.co|pw)", "isEmailConfirmed()"}));
}

TEST_F(AuthModels, SingleSignOnLooksUpTheOrganisationAndTreatsAnEmptyIdAsNone)
{
    const QString notRegistered = QStringLiteral(
        "This account is not registered with an SSO Organization. Please try again with a different email.");
    struct Case
    {
        std::optional<QString> id;
        QString failCall;
        QString error;
        int calls;
    };
    // Each case is read as the lookup answer, an optional scripted failure, the expected line and
    // the call count. A found id leads to two calls and no error. Either std::nullopt or an empty
    // id stops after the lookup with the "not registered" line. A lookup failure shows its thrown
    // text after one call, and a sign-in failure shows its text after two.
    const std::vector<Case> cases = {
        {QStringLiteral("conn_1"), "", "", 2},
        {std::nullopt, "", notRegistered, 1},
        {QString(), "", notRegistered, 1},
        {QStringLiteral("conn_1"), "checkSSOOrganization", "lookup failed", 1},
        {QStringLiteral("conn_1"), "signInWithSSO", "signInWithSSO failed", 2},
    };
    for (const auto& c : cases) {
        services.calls.clear();
        services.failures.clear();
        services.connectionId = c.id;
        if (!c.failCall.isEmpty()) services.fail(c.failCall, c.error);
        AuthLoginViewModel model(&coordinator);
        model.setEmail(QStringLiteral("me@corp.test"));
        test::runTask(model.signInWithSSOTask());
        EXPECT_EQ(model.errorText(), c.error);
        EXPECT_FALSE(model.isLoading());
        EXPECT_EQ(services.calls.size(), c.calls);
    }
    // With no address the check error appears; no call count is asserted here.
    AuthLoginViewModel empty(&coordinator);
    test::runTask(empty.signInWithSSOTask());
    EXPECT_EQ(empty.errorText(), QStringLiteral("Please enter your email"));
}

TEST_F(AuthModels, LogInAndSsoFirstFocusFollowTheAddressAtThatMoment)
{
    AuthLoginViewModel login(&coordinator);
    QSignalSpy loginFocus(&login, &AuthPageModel::focusRequested);
    login.scheduleFirstFocus();
    // The address is set after scheduling, and the page still picks "password" at 500. The target
    // is chosen when the timer fires.
    login.setEmail(QStringLiteral("typed@x.io")); // read when the timer fires
    clock.advance(500);
    ASSERT_EQ(loginFocus.count(), 1);
    EXPECT_EQ(loginFocus.at(0).at(0).toString(), QStringLiteral("password"));

    coordinator.setEmail(QStringLiteral("kept@x.io"));
    AuthLoginViewModel sso(&coordinator);
    sso.setForSingleSignOn(true);
    QSignalSpy ssoFocus(&sso, &AuthPageModel::focusRequested);
    // With an address already there, the single sign-on page asks for no focus, even after 1000.
    sso.scheduleFirstFocus();
    clock.advance(1000);
    EXPECT_EQ(ssoFocus.count(), 0); // an address is there: the focus stays
}

// --- password rules ---

TEST(PasswordRules, StrengthCountsGraphemesAndTakesDigitsOrSymbols)
{
    using namespace passwordrules;
    struct Case
    {
        QString password;
        QString strength;
    };
    // Length is counted in graphemes. Under 8 gives Weak; 8 or more gives Medium, and Strong if
    // any character is a digit or symbol in the Unicode sense. Trace: two thumbs with skin tones
    // count as 2, plus 5 letters makes 7, so Weak. Seven e-plus-accent pairs and a "1" make 8 with
    // a digit, so Strong.
    const std::vector<Case> cases = {
        {"", "Empty"},
        {"abcdefg", "Weak"},
        {"abcdefgh", "Medium"},
        {"abcdefg1", "Strong"},
        {"abcdefg!", "Strong"},
        {"abcdefg\u0663", "Strong"},                               // Arabic-Indic digit
        {"abcdefg\u20AC", "Strong"},                               // currency symbol
        {"\U0001F44D\U0001F3FD\U0001F44D\U0001F3FDabcde", "Weak"}, // 7 graphemes, skin tones join
        {"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u03011", "Strong"},
        {"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7", "Medium"}, // RTL letters only
    };
    for (const auto& c : cases)
        EXPECT_EQ(strength(c.password, false), c.strength) << c.password.toStdString();
    // With the second argument true, this otherwise Strong password is reported as Medium.
    EXPECT_EQ(strength(QStringLiteral("abcdefg1"), true), QStringLiteral("Medium"));
    // Three people joined by zero-width joiners form one grapheme.
    EXPECT_EQ(characterCount(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")), 1);
}

TEST(PasswordRules, NameSplitsOnceAtTheSpaceCharacterOnly)
{
    using namespace passwordrules;
    struct Case
    {
        QString full, first, last;
    };
    // Leading spaces are dropped and the name is split at the first space only. The rest is kept
    // as typed, including a second space or a trailing one. A tab does not split, and a name of
    // only spaces gives two empty parts.
    const std::vector<Case> cases = {
        {"Ada Lovelace", "Ada", "Lovelace"},
        {"   Ada Lovelace", "Ada", "Lovelace"},
        {"Ada  Lovelace", "Ada", " Lovelace"},
        {"Ada King Lovelace ", "Ada", "King Lovelace "},
        {"Ada\tLovelace", "Ada\tLovelace", ""},
        {"Ada ", "Ada", ""},
        {"    ", "", ""},
    };
    for (const auto& c : cases) {
        const NameParts parts = splitFullName(c.full);
        EXPECT_EQ(parts.firstName, c.first) << c.full.toStdString();
        EXPECT_EQ(parts.lastName, c.last) << c.full.toStdString();
    }
    // For this input the expected result is the text between the first and the second "@".
    EXPECT_EQ(emailNamePart(QStringLiteral("@host@x")), QStringLiteral("host"));
    // Matching ignores case and treats a precomposed accented letter as equal to the base letter
    // plus a combining accent.
    EXPECT_TRUE(containsIgnoringCase(QStringLiteral("xxJOS\u00C9yy"), QStringLiteral("jose\u0301")));
    // An empty search text never matches.
    EXPECT_FALSE(containsIgnoringCase(QStringLiteral("anything"), QString()));
}

// --- registration ---

TEST_F(AuthModels, RegistrationValidatesInOrderAndSendsTheNameParts)
{
    struct Case
    {
        QString fullName, email, password, error;
    };
    // Validation runs in order: full name present, then both name parts, e-mail, password present,
    // length of at least 8, then password not containing the name or e-mail. Trace: "xxADA.L99"
    // contains the e-mail's name part "ada.l" once case is ignored, and "xxaDa999" contains the
    // first name.
    const std::vector<Case> cases = {
        {"", "a@b.co", "abcdefg1", "Please enter your full name"},
        {"    ", "a@b.co", "abcdefg1", "Please enter both first and last name"},
        {"Ada", "a@b.co", "abcdefg1", "Please enter both first and last name"},
        {"Ada Lovelace", "", "abcdefg1", "Please enter your email"},
        {"Ada Lovelace", "a@b.co", "", "Please enter a password"},
        {"Ada Lovelace", "a@b.co", "abc1234", "Password must be at least 8 characters"},
        {"Ada Lovelace", "ada.l@b.co", "xxADA.L99", "Password cannot contain your name or email"},
        {"Ada Lovelace", "q@b.co", "xxaDa999", "Password cannot contain your name or email"},
    };
    for (const auto& c : cases) {
        AuthRegistrationViewModel model(&coordinator);
        model.setFullName(c.fullName);
        model.setLocalEmail(c.email);
        model.setPassword(c.password);
        test::runTask(model.signUpTask());
        EXPECT_EQ(model.errorText(), c.error)
            << c.fullName.toStdString() << " / " << c.password.toStdString();
        EXPECT_FALSE(model.isLoading());
    }
    // No failed validation reached the services.
    EXPECT_TRUE(services.calls.isEmpty());

    // The last name may be in the password; the coordinator's address stands in for an empty field.
    coordinator.setEmail(QStringLiteral("handed@on.io"));
    // The empty local field falls back to the coordinator's address, which becomes the registered
    // one.
    AuthRegistrationViewModel model(&coordinator);
    model.setFullName(QStringLiteral("Ada  King Lovelace"));
    model.setLocalEmail(QString());
    // The password equals the last name and is still accepted. It is Medium: 8 letters and no
    // digit or symbol.
    model.setPassword(QStringLiteral("lovelace"));
    EXPECT_EQ(model.passwordStrength(), QStringLiteral("Medium"));
    test::runTask(model.signUpTask());
    // The double space leaves " King Lovelace" as the last name, and it is sent unchanged, leading
    // space included.
    EXPECT_EQ(services.calls, QStringList{"signUpWithWebAPI(handed@on.io|lovelace|Ada| King Lovelace)"});
    EXPECT_TRUE(model.showEmailConfirmation());
    EXPECT_EQ(model.registeredEmail(), QStringLiteral("handed@on.io"));
}

TEST_F(AuthModels, AnySignUpFailureShowsTheFixedLineAndADuplicateStartIsIgnored)
{
    AuthRegistrationViewModel model(&coordinator);
    model.setFullName(QStringLiteral("Ada Lovelace"));
    model.setLocalEmail(QStringLiteral("ada@b.co"));
    model.setPassword(QStringLiteral("s3cret-pass"));
    services.fail(QStringLiteral("signUpWithWebAPI"), QStringLiteral("User already registered"));
    test::runTask(model.signUpTask());
    // Whatever text the service throws, the page shows the same fixed line ending in the support
    // address.
    EXPECT_EQ(
        model.errorText(),
        QStringLiteral("Database error while signing up! Please try again. If this issue persists, please "
                       "contact ") +
            support);
    EXPECT_FALSE(model.showEmailConfirmation());
    // A failed sign-up keeps what the user typed.
    EXPECT_EQ(model.fullName(), QStringLiteral("Ada Lovelace"));

    services.failures.clear();
    services.calls.clear();
    // Holding the first sign-up keeps it loading, so the second press is ignored: one call is
    // recorded, and after release it succeeds.
    services.hold = true;
    model.signUp();
    model.signUp(); // a second "Create Account" while the first runs
    services.hold = false;
    services.release();
    settle();
    EXPECT_EQ(services.calls.size(), 1);
    EXPECT_TRUE(model.showEmailConfirmation());
}

TEST_F(AuthModels, ResendGoesToTheRegisteredAddressWithAToastEitherWay)
{
    AuthRegistrationViewModel model(&coordinator);
    model.setFullName(QStringLiteral("Ada Lovelace"));
    model.setLocalEmail(QStringLiteral("first@b.co"));
    model.setPassword(QStringLiteral("s3cret-pass"));
    test::runTask(model.signUpTask());
    // Editing the field after sign-up does not change where the resend goes; the registered
    // address is used.
    model.setLocalEmail(QStringLiteral("changed@b.co"));
    test::runTask(model.resendVerificationEmailTask());
    EXPECT_EQ(services.calls.last(), QStringLiteral("sendEmailOTP(first@b.co)"));
    ASSERT_EQ(services.toasts.size(), 1u);
    EXPECT_EQ(services.toasts[0].title, QStringLiteral("Verification email resent"));
    EXPECT_EQ(services.toasts[0].kind, ToastKind::success);
    // Success gives one success toast shown for 5 seconds.
    EXPECT_EQ(services.toasts[0].seconds, 5.0);

    services.fail(QStringLiteral("sendEmailOTP"), QStringLiteral("rate limited"));
    // Failure adds an error toast and also sets the page's error line. The model leaves the
    // loading state either way.
    test::runTask(model.resendVerificationEmailTask());
    ASSERT_EQ(services.toasts.size(), 2u);
    EXPECT_EQ(services.toasts[1].kind, ToastKind::error);
    EXPECT_EQ(model.errorText(), QStringLiteral("Failed to resend verification email. Please try again."));
    EXPECT_FALSE(model.isLoading());
}

TEST_F(AuthModels, RegistrationFirstFocusSkipsFilledFields)
{
    // The e-mail field is filled from the coordinator, and the full name is typed after scheduling
    // but before the timer fires. Both are skipped, and "password" is the target.
    coordinator.setEmail(QStringLiteral("pre@filled.io"));
    AuthRegistrationViewModel model(&coordinator);
    QSignalSpy focus(&model, &AuthPageModel::focusRequested);
    model.scheduleFirstFocus();
    model.setFullName(QStringLiteral("Ada Lovelace"));
    clock.advance(500);
    ASSERT_EQ(focus.count(), 1);
    EXPECT_EQ(focus.at(0).at(0).toString(), QStringLiteral("password"));
}

// --- password reset ---

TEST_F(AuthModels, ResetEmailPatternIsAnchoredOnTheWholeText)
{
    ForgotPasswordViewModel model(&coordinator);
    // The pattern must cover the whole text. A top-level part of one letter, a leading space, a
    // trailing or embedded newline, and a non-ASCII local part are all rejected.
    const std::vector<std::pair<QString, bool>> cases = {
        {"a.b+c@x-y.org", true}, {"a@b.c", false},          {" a@b.co", false},
        {"a@b.co\n", false},     {"a@b.co\nx@y.zz", false}, {"\u00E9@b.co", false},
    };
    for (const auto& [email, valid] : cases) {
        model.setEmail(email);
        EXPECT_EQ(model.isValidEmail(), valid) << email.toStdString();
    }
}

TEST_F(AuthModels, SendResetLinkValidatesThenMovesToStepTwoAndArmsTheLink)
{
    ForgotPasswordViewModel model(&coordinator);
    // The order of checks is an empty address, then the pattern, then the service call.
    test::runTask(model.sendResetLinkTask());
    EXPECT_EQ(model.errorText(), QStringLiteral("Please enter your email"));
    model.setEmail(QStringLiteral("a@b.c"));
    test::runTask(model.sendResetLinkTask());
    EXPECT_EQ(model.errorText(), QStringLiteral("Please enter a valid email address"));
    services.fail(QStringLiteral("resetPassword"), QStringLiteral("For security purposes, wait"));
    model.setEmail(QStringLiteral("a@b.co"));
    test::runTask(model.sendResetLinkTask());
    // The service's own text is shown. After a failure the page stays on step 1 and the
    // coordinator is not waiting for a link.
    EXPECT_EQ(model.errorText(), QStringLiteral("For security purposes, wait"));
    EXPECT_EQ(model.currentStep(), 1);
    EXPECT_FALSE(coordinator.isAwaitingPasswordResetLink());

    services.failures.clear();
    // With the failure removed, the page reaches step 2, the error is cleared, and the coordinator
    // waits for the link.
    test::runTask(model.sendResetLinkTask());
    EXPECT_EQ(model.currentStep(), 2);
    EXPECT_FALSE(model.hasErrorMessage());
    EXPECT_TRUE(coordinator.isAwaitingPasswordResetLink());

    test::runTask(model.resendResetLinkTask());
    ASSERT_EQ(services.toasts.size(), 1u);
    EXPECT_EQ(services.toasts[0].title, QStringLiteral("Link sent!"));
    EXPECT_EQ(services.toasts[0].description, QStringLiteral("Please check your email for the reset link."));
    services.fail(QStringLiteral("resetPassword"), QStringLiteral("offline"));
    // A failed resend gives an error toast and keeps its text as the error line.
    test::runTask(model.resendResetLinkTask());
    ASSERT_EQ(services.toasts.size(), 2u);
    EXPECT_EQ(services.toasts[1].kind, ToastKind::error);
    EXPECT_EQ(model.errorText(), QStringLiteral("offline")); // shown once step 3 comes
}

TEST_F(AuthModels, AResetTokenMovesAShownPageToStepThreeAndIsNeverLogged)
{
    coordinator.setEmail(QStringLiteral("me@x.io"));
    ForgotPasswordViewModel model(&coordinator);
    // The reset page starts with the coordinator's address.
    EXPECT_EQ(model.email(), QStringLiteral("me@x.io"));
    LogCapture log;
    coordinator.handlePasswordResetLink(QString()); // no token in the link still counts
    // A change of token moves a page that is already shown to step 3, even when the token is
    // empty.
    EXPECT_EQ(model.currentStep(), 3);
    model.setCurrentStep(1);
    // The token is empty again, so nothing changes and the step chosen by hand stays.
    coordinator.handlePasswordResetLink(QString()); // unchanged: no reaction
    EXPECT_EQ(model.currentStep(), 1);
    coordinator.handlePasswordResetLink(QStringLiteral("hash-very-secret"));
    EXPECT_EQ(model.currentStep(), 3);
    EXPECT_FALSE(log.contains(QStringLiteral("hash-very-secret")));
    // The log line announcing the change carries a placeholder in place of the token.
    EXPECT_TRUE(log.contains(QStringLiteral("ForgotPasswordView detected token change: <redacted>")));

    ForgotPasswordViewModel later(&coordinator); // a page opened afterwards starts at step 1
    EXPECT_EQ(later.currentStep(), 1);
}

TEST_F(AuthModels, SetNewPasswordChecksVerifiesUpdatesAndClearsTheToken)
{
    ForgotPasswordViewModel model(&coordinator);
    model.setEmail(QStringLiteral("Ada.L@x.io"));
    struct Case
    {
        QString password, confirm, error;
    };
    // The checks run in order: empty password, then length, then confirmation match, then token.
    // The length error wins even though the confirmation differs. With no link received, matching
    // entries still end at "Invalid reset token".
    const std::vector<Case> cases = {
        {"", "", "Please enter a new password"},
        {"abc1234", "different", "Password must be at least 8 characters"},
        {"abcdefg1", "abcdefg2", "Passwords do not match"},
        {"abcdefg1", "abcdefg1", "Invalid reset token"}, // no link yet
    };
    for (const auto& c : cases) {
        model.setNewPasswordText(c.password);
        model.setConfirmPassword(c.confirm);
        test::runTask(model.setNewPasswordTask());
        EXPECT_EQ(model.errorText(), c.error);
        EXPECT_FALSE(model.isLoading());
    }
    // None of the failing cases reached the services.
    EXPECT_TRUE(services.calls.isEmpty());

    model.setNewPasswordText(QStringLiteral("xxADA.l99"));
    // The check ignores case: "ADA.l" is found as the e-mail's name part.
    EXPECT_TRUE(model.containsEmail());
    // Despite digits and 9 characters, the password that contains the e-mail is reported Medium.
    EXPECT_EQ(model.passwordStrength(), QStringLiteral("Medium"));
    // Canonically equal entries match.
    model.setNewPasswordText(QStringLiteral("caf\u00E9-1234"));
    model.setConfirmPassword(QStringLiteral("cafe\u0301-1234"));
    // Sets the waiting state so that the test can see the successful update clear it.
    coordinator.noteResetEmailSent();
    coordinator.handlePasswordResetLink(QStringLiteral("hash-1"));
    test::runTask(model.setNewPasswordTask());
    EXPECT_EQ(services.calls,
              (QStringList{"verifyRecoveryToken(hash-1)", QStringLiteral("updatePassword(caf\u00E9-1234)")}));
    EXPECT_FALSE(model.hasErrorMessage());
    // A successful update removes the token and ends the waiting, while the page stays on step 3.
    EXPECT_FALSE(coordinator.resetPasswordToken().has_value());
    EXPECT_FALSE(coordinator.isAwaitingPasswordResetLink());
    EXPECT_EQ(model.currentStep(), 3);
    // The token has been used, so a second attempt fails at the token check.
    test::runTask(model.setNewPasswordTask());
    EXPECT_EQ(model.errorText(), QStringLiteral("Invalid reset token"));
}

TEST_F(AuthModels, FailedUpdateAfterAcceptedTokenSignsOutAndToasts)
{
    ForgotPasswordViewModel model(&coordinator);
    model.setNewPasswordText(QStringLiteral("abcdefg1"));
    model.setConfirmPassword(QStringLiteral("abcdefg1"));
    // An empty token still counts as present, and the verify call below records it with empty
    // arguments.
    coordinator.handlePasswordResetLink(QString());
    services.fail(QStringLiteral("verifyRecoveryToken"), QStringLiteral("Token has expired or is invalid"));
    test::runTask(model.setNewPasswordTask());
    EXPECT_EQ(model.errorText(),
              QStringLiteral("Failed to set new password. Token has expired or is invalid"));
    // When verification fails, the line names the service's text and no toast follows. The token
    // is kept so the user can try again.
    EXPECT_TRUE(services.toasts.empty()); // nothing signed in: the line is enough
    EXPECT_TRUE(coordinator.resetPasswordToken().has_value());

    services.failures.clear();
    services.calls.clear();
    // Verification now passes and the update fails, so the session is signed out locally and an
    // error toast joins the error line.
    services.fail(QStringLiteral("updatePassword"), QStringLiteral("New password should be different"));
    test::runTask(model.setNewPasswordTask());
    EXPECT_EQ(services.calls,
              (QStringList{"verifyRecoveryToken()", "updatePassword(abcdefg1)", "signOutLocally()"}));
    EXPECT_EQ(model.errorText(),
              QStringLiteral("Failed to set new password. New password should be different"));
    ASSERT_EQ(services.toasts.size(), 1u);
    EXPECT_EQ(services.toasts[0].kind, ToastKind::error);
    EXPECT_FALSE(model.isLoading());
}

TEST_F(AuthModels, ResetActionOfAGonePageStillSetsThePassword)
{
    auto model = std::make_unique<ForgotPasswordViewModel>(&coordinator);
    model->setNewPasswordText(QStringLiteral("abcdefg1"));
    model->setConfirmPassword(QStringLiteral("abcdefg1"));
    coordinator.handlePasswordResetLink(QStringLiteral("h"));
    services.hold = true;
    // The action is started without awaiting, and the page model is destroyed while the verify
    // call is held.
    model->setNewPassword();
    model.reset();
    services.hold = false;
    services.release();
    settle();
    EXPECT_EQ(services.calls, (QStringList{"verifyRecoveryToken(h)", "updatePassword(abcdefg1)"}));
    // After release both calls complete and the token is cleared, although no page model exists
    // any more.
    EXPECT_FALSE(coordinator.resetPasswordToken().has_value());
}

TEST_F(AuthModels, ResetPageFocusesTheEmailFieldAfterOneTenth)
{
    ForgotPasswordViewModel model(&coordinator);
    QSignalSpy focus(&model, &AuthPageModel::focusRequested);
    // The reset page asks for "email" focus at 100 clock units, not 99.
    model.scheduleFirstFocus();
    clock.advance(99);
    EXPECT_EQ(focus.count(), 0);
    clock.advance(1);
    ASSERT_EQ(focus.count(), 1);
    EXPECT_EQ(focus.at(0).at(0).toString(), QStringLiteral("email"));
}
