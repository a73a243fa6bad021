// The sign-in flow as a new user meets it, against the stand-in, under a private X server: the
// pages are clicked and typed into, the "browser" follows the stand-in's links and redirects, and
// the application's own links arrive from a second TarrowMac process through the hand-off socket.
#include "StandinProcess.h"
#include "account/AuthHelpers.h"
#include "account/SessionManager.h"
#include "app/links/LinkHandOff.h"
#include "app/links/PasswordResetLinkReceiver.h"
#include "app/links/URLHandler.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/MemorySessionStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"
#include "platform/workspace/sim/SimUrlOpener.h"
#include "support/TestHelpers.h"
#include "ui/auth/AccountAuthServices.h"
#include "ui/auth/AuthSessionGate.h"
#include "ui/auth/AuthVisualCoordinator.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// The QML modules are linked in statically, so their plugins must be imported here, or the imports
// in qrc:/Tarrow/Auth/AuthView.qml would not resolve when SetUp loads it.
Q_IMPORT_QML_PLUGIN(Tarrow_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)

using namespace tarrow;
using Json = test::StandinProcess::Json;

namespace {

// Adapts the coordinator to the receiver interface that URLHandler takes, forwarding both calls
// unchanged. It keeps only a reference, so the coordinator must outlive it. AuthFlow declares
// `receiver` after `coordinator`, so the receiver is destroyed first.
class ResetReceiver final : public PasswordResetLinkReceiver
{
public:
    explicit ResetReceiver(AuthVisualCoordinator& c) : m_c(c) {}
    bool isAwaitingPasswordResetLink() const override { return m_c.isAwaitingPasswordResetLink(); }
    void handlePasswordResetLink(const QString& token) override { m_c.handlePasswordResetLink(token); }

private:
    AuthVisualCoordinator& m_c;
};

// Each test gets its own standin process, backend client, session, coordinator and visible
// AuthView. SetUp builds them in dependency order, since each takes references to those made
// before it. The member order below makes them die in reverse.
class AuthFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application's own backend: its control routes off, no mail goes out.
        if (offline) standin.setExtraArguments({QStringLiteral("--no-control")});
        QString error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a standin that cannot
        // start fails the test with its error text instead of running against nothing.
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        const QString base = standin.baseUrl().toString(QUrl::StripTrailingSlash);
        qputenv("TARROW_WEBSITE_URL", base.toUtf8());
        qputenv("TARROW_WEB_API_URL", (base + QStringLiteral("/api/v1")).toUtf8());
        BackendConfig config;
        config.baseUrl = standin.baseUrl();
        config.anonKey = test::StandinProcess::anonKey();
        // Sessions live in a MemorySessionStore, so nothing is kept between tests. The clock is
        // the real one because the flow waits on a real server.
        backend =
            std::make_unique<BackendClient>(config, std::make_unique<MemorySessionStore>(), systemClock);
        // The settings file sits in the fixture's temporary directory and goes with it.
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.conf")));
        session = std::make_unique<SessionManager>(*backend, *defaults, systemClock, analytics, crashReporter,
                                                   QStringLiteral("1.0"));
        // Toasts are collected rather than shown, and tests read the latest from toasts.back().
        session->setToastFunction([this](const ToastRequest& t) { toasts.push_back(t); });
        // The SimUrlOpener keeps the URLs it is asked to open; tests read them from
        // browser.opened() and follow them with browse().
        services = std::make_unique<AccountAuthServices>(*session, browser, offline);
        coordinator = std::make_unique<AuthVisualCoordinator>(*services, systemClock);
        gate = std::make_unique<AuthSessionGate>(*backend);
        receiver = std::make_unique<ResetReceiver>(*coordinator);
        // The first callback tells the handler whether an OAuth sign-in is waiting, which is how a
        // repeated login callback gets dropped in the Google test. The second completes a sign-in
        // from the callback's code, referral code and state. The third collects toasts like the
        // session's.
        handler = std::make_unique<URLHandler>([this] { return backend->hasPendingOAuth(); },
                                               [this](URLHandler::LoginCallback cb) -> QCoro::Task<> {
                                                   return AuthHelpers::completeOAuthSignIn(
                                                       *session, std::move(cb.code),
                                                       std::move(cb.referralCode), std::move(cb.state));
                                               },
                                               [this](const ToastRequest& t) { toasts.push_back(t); });
        // Reset-password links reach the coordinator through the receiver, so whether one is taken
        // follows the coordinator's isAwaitingPasswordResetLink.
        handler->setPasswordResetLinkReceiver(receiver.get());
        // The second process started by openInSecondProcess finds this one on the default socket
        // path. Every link test depends on this, hence the ASSERT on listen.
        handOff = std::make_unique<LinkHandOff>(LinkHandOff::defaultSocketPath(), QStringLiteral("tarrow"));
        ASSERT_TRUE(handOff->listen());
        // Each link received is handled at once and its outcome appended. Tests note
        // outcomes.size() before a hand-off and wait for it to grow.
        QObject::connect(handOff.get(), &LinkHandOff::linkReceived, handler.get(),
                         [this](const QString& link) { outcomes.push_back(handler->handleURL(QUrl(link))); });

        // The view comes after the coordinator because AuthView receives it as an initial
        // property. Such properties must be set before setSource, which creates the root object.
        view = std::make_unique<QQuickView>();
        // The QML modules are compiled into resources, so the engine must search qrc:/ for them.
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        view->setInitialProperties({{QStringLiteral("coordinator"), QVariant::fromValue(coordinator.get())}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setSource(QUrl(QStringLiteral("qrc:/Tarrow/Auth/AuthView.qml")));
        ASSERT_EQ(view->status(), QQuickView::Ready);
        // With SizeRootObjectToView the root follows this fixed size, so page layouts and click
        // points are the same in every run.
        view->resize(964, 651);
        view->show();
        // Mouse and key events sent before the window is exposed could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // Ends the QML side and closes the hand-off socket explicitly, while everything they refer to
    // still exists. The next test can then listen on the same default path.
    void TearDown() override
    {
        view.reset();
        handOff.reset();
    }

    // Searches by objectName under `in`, or under the whole root item. A miss is only a non-fatal
    // failure and returns null; click() then fails fatally on it.
    QQuickItem* find(const char* name, QObject* in = nullptr)
    {
        auto* item = (in ? in : view->rootObject())->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_TRUE(item) << name;
        return item;
    }
    // Reads the current page's viewModel through the root's page property. The model changes
    // whenever the coordinator swaps pages, so every wait reads it afresh instead of holding a
    // copy.
    QObject* model()
    {
        return view->rootObject()
            ->property("page")
            .value<QQuickItem*>()
            ->property("viewModel")
            .value<QObject*>();
    }
    QString page() const { return coordinator->currentPage(); }

    // Clicks at the item's centre, mapped into the scene. It then runs 30 ms of events so the
    // press and release are handled before the next step.
    void click(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
        QTest::qWait(30);
    }
    // Looks for the button inside its block first, because several blocks each have a child named
    // primaryButton.
    void click(const char* block, const char* button) { click(find(button, find(block))); }
    // Sends each character as a key click to whatever holds focus. A letter carries its upper-case
    // Qt key code, since Qt::Key_A to Key_Z equal the ASCII capitals; anything else is sent as
    // Key_unknown. The character itself is the event text, which is what a field inserts: 'n' goes
    // as Key_N with text "n", and '-' as Key_unknown with "-".
    void typeText(const QString& text)
    {
        for (const QChar c : text) {
            const bool letter = c.toUpper() >= u'A' && c.toUpper() <= u'Z';
            QTest::sendKeyEvent(QTest::Click, view.get(),
                                letter ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
    }
    // A page moves the focus once by itself, up to half a second after it shows: typing waits for
    // that, or a name begun before it would go on in the password field. A page just swapped in
    // may not be laid out yet either, and a click then misses its field: the field is clicked
    // until it holds the keyboard focus.
    void type(const char* field, const QString& text) { typeInto(find(field), text); }
    void typeInto(QQuickItem* holder, const QString& text)
    {
        // Only the first typing on each page waits for its focus move. m_focusSettledFor is a
        // QPointer, so a destroyed page reads as null and never matches its successor.
        if (QObject* page = model(); page != m_focusSettledFor) {
            // The spy uses the SIGNAL string because the model is known here only as a QObject.
            QSignalSpy firstFocus(page, SIGNAL(focusRequested(QString)));
            firstFocus.wait(1500); // returns at once if it comes; it may have come already
            m_focusSettledFor = page;
        }
        ASSERT_TRUE(holder);
        const std::string field = holder->objectName().toStdString();
        // The named item is a holder whose `field` property is the actual text input; focus is
        // checked on that input.
        auto* input = holder->property("field").value<QQuickItem*>();
        ASSERT_TRUE(input) << field << " has no text field";
        // Each poll clicks only while the input lacks focus and is visible with a non-zero width,
        // meaning it is laid out. A click on a page not yet laid out is thus retried for up to 5
        // s.
        const bool focused = waitFor(
            [&] {
                if (!input->hasActiveFocus() && input->isVisible() && input->width() > 0) click(input);
                return input->hasActiveFocus();
            },
            5000);
        ASSERT_TRUE(focused) << field << " never took the focus";
        typeText(text);
    }
    // Goes to the focused item. The tests use it to submit a form, or to move from the new
    // password to its confirmation.
    void pressReturn() { QTest::keyClick(view.get(), Qt::Key_Return); }
    bool waitFor(const std::function<bool()>& pred, int ms = 15000) { return test::waitUntil(pred, ms); }

    // The browser: follows redirects by hand until it reaches one of our own links (returned).
    QString browse(QUrl url, int* finalStatus = nullptr)
    {
        // Follows at most six hops; a longer chain returns empty. Redirects are manual, so a 3xx's
        // Location can be checked for the tarrow scheme before it is requested, which Qt's network
        // stack could not do for that scheme.
        for (int hop = 0; hop < 6; ++hop) {
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
            // A fresh connection per hop, as a browser crossing sites would.
            request.setRawHeader("Connection", "close");
            std::unique_ptr<QNetworkReply> reply(network.get(request));
            waitFor([&] { return reply->isFinished(); });
            // No HTTP answer at all, such as a dropped connection, reads as status 0.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (finalStatus) *finalStatus = status;
            const QUrl next = reply->header(QNetworkRequest::LocationHeader).toUrl();
            // Anything but a 3xx with a Location ends the walk with an empty result. Only 3xx and
            // 0 are printed, so a plain 200 ends quietly. The sign-up test expects exactly that
            // 200 from the confirmation link.
            if (status < 300 || status >= 400 || next.isEmpty()) {
                if (status >= 300 || status == 0)
                    std::printf("browser stopped at %d for %s (%s): %s\n", status, qPrintable(url.path()),
                                qPrintable(reply->errorString()), reply->readAll().left(300).constData());
                return {};
            }
            // A redirect to the application's own scheme ends the walk and is returned fully
            // encoded, as the desktop would pass it on.
            if (next.scheme() == QStringLiteral("tarrow")) return next.toString(QUrl::FullyEncoded);
            url = url.resolved(next);
        }
        return {};
    }

    // The desktop opens our link: a second TarrowMac hands it to this process and leaves.
    int openInSecondProcess(const QString& link)
    {
        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        // The link is the only argument, given to the application binary whose path is fixed at
        // build time.
        second.start(QStringLiteral(TARROW_APP_BINARY), {link});
        // This wait blocks the event loop, so linkReceived can only fire afterwards. That is why
        // callers wait on outcomes or signals once this returns.
        if (!second.waitForFinished(20000)) {
            second.kill();
            return -1;
        }
        // -1 means a timeout or a crash; otherwise this is the exit code, and the tests expect 0.
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    // Keeps the last mail of the given kind to the address. With none, `found` stays
    // default-constructed, so callers check is_object() before reading its link.
    Json lastMail(const QString& email, const std::string& kind)
    {
        Json found;
        for (const auto& m : standin.mail(email))
            if (m["kind"] == kind) found = m;
        return found;
    }

    // Read by SetUp for the standin's arguments and by AccountAuthServices. It must therefore be
    // set in a derived fixture's constructor, which runs before SetUp.
    bool offline = false;
    test::StandinProcess standin;
    QTemporaryDir dir;
    // Declared before every object that holds it, so it is destroyed after them.
    SystemClock systemClock;
    SimUrlOpener browser;
    QNetworkAccessManager network;
    // Filled both by the session and by the URL handler.
    std::vector<ToastRequest> toasts;
    std::unique_ptr<BackendClient> backend;
    std::unique_ptr<UserDefaults> defaults;
    LoggingAnalytics analytics;
    LoggingCrashReporter crashReporter;
    std::unique_ptr<SessionManager> session;
    std::unique_ptr<AccountAuthServices> services;
    std::unique_ptr<AuthVisualCoordinator> coordinator;
    std::unique_ptr<AuthSessionGate> gate;
    std::unique_ptr<ResetReceiver> receiver;
    std::unique_ptr<URLHandler> handler;
    std::unique_ptr<LinkHandOff> handOff;
    // What the handler made of each link handed over, in order.
    std::vector<URLHandler::Outcome> outcomes;
    std::unique_ptr<QQuickView> view;
    // The page whose first focus has been waited for.
    QPointer<QObject> m_focusSettledFor;
};

// The flow offline, against the application's own backend.
class OfflineAuthFlow : public AuthFlow
{
protected:
    // Setting the flag in the constructor is what lets SetUp see it.
    OfflineAuthFlow() { offline = true; }
};

} // namespace

// Signs up, is refused a log-in before confirming, resends the mail, then confirms by fetching the
// mailed link. The same log-in then signs the user in.
TEST_F(AuthFlow, SignUpConfirmThroughTheMailLinkThenLogIn)
{
    const QString email = QStringLiteral("nina.newbie@example.com");
    type("emailField", email);
    click("continueBlock", "primaryButton");
    ASSERT_EQ(page(), QStringLiteral("registrationPage"));
    type("fullNameField", QStringLiteral("Nina Newbie"));
    type("passwordField", QStringLiteral("sunny-days-42"));
    click("createAccountBlock", "primaryButton");
    // The confirmation shows only once the standin has answered the sign-up, so it is waited for
    // instead of checked.
    ASSERT_TRUE(waitFor([&] { return model()->property("showEmailConfirmation").toBool(); }))
        << model()->property("errorMessage").toString().toStdString();
    EXPECT_FALSE(gate->isSignedIn());

    // Logging in before confirming is refused ("Email not confirmed", as the real service answers):
    // nobody is signed in, and the user is back on "Verify your email", whose resend goes out.
    click(find("bottomLink")); // "log in manually"
    ASSERT_EQ(page(), QStringLiteral("loginPage"));
    // Only the password is typed; the test relies on the login page already holding the address
    // entered earlier.
    type("passwordField", QStringLiteral("sunny-days-42"));
    pressReturn();
    ASSERT_TRUE(waitFor([&] { return page() == QStringLiteral("registrationPage"); }))
        << model()->property("errorMessage").toString().toStdString();
    ASSERT_TRUE(waitFor([&] { return model()->property("showEmailConfirmation").toBool(); }));
    EXPECT_EQ(model()->property("registeredEmail").toString(), email);
    EXPECT_FALSE(gate->isSignedIn());
    // Resends go out as magiclink mails. The first one to this address is the resend being
    // checked.
    const auto magicLinks = [&] {
        int n = 0;
        for (const auto& m : standin.mail(email))
            n += m["kind"] == "magiclink";
        return n;
    };
    click(find("resendButton"));
    ASSERT_TRUE(waitFor([&] { return magicLinks() == 1; }));
    ASSERT_TRUE(waitFor([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.back().title, QStringLiteral("Verification email resent"));
    click(find("bottomLink")); // "log in manually"
    ASSERT_EQ(page(), QStringLiteral("loginPage"));
    type("passwordField", QStringLiteral("sunny-days-42"));

    // The signup mail's link is fetched as a browser would. Its chain has no tarrow link, and the
    // 200 at the end is what lets the next log-in succeed.
    const Json mail = lastMail(email, "signup");
    ASSERT_TRUE(mail.is_object());
    int status = 0;
    browse(QUrl(QString::fromStdString(mail["link"].get<std::string>())), &status);
    EXPECT_EQ(status, 200);

    click("logInBlock", "primaryButton");
    ASSERT_TRUE(waitFor([&] { return gate->isSignedIn(); }))
        << model()->property("errorMessage").toString().toStdString();
    EXPECT_EQ(model()->property("errorMessage").toString(), QString());
    EXPECT_EQ(backend->currentSession()->user.email.value_or(QString()), email);
}

TEST_F(AuthFlow, GoogleSignInReturnsThroughASecondProcess)
{
    // The control route sets who the next OAuth sign-in will be and its referral code. The
    // referral must come back as ref in the callback link.
    standin.control(QStringLiteral("POST"), QStringLiteral("/__control/oauth-identity"),
                    Json{{"email", "gina.google@example.com"},
                         {"user_metadata", {{"full_name", "Gina Google"}}},
                         {"ref", "ALICE2026"}});
    click(find("googleButton"));
    ASSERT_TRUE(waitFor([&] { return browser.opened().size() == 1; }));
    const QString callback = browse(browser.opened().first());
    ASSERT_TRUE(callback.startsWith(QStringLiteral("tarrow://login-callback?"))) << callback.toStdString();
    EXPECT_TRUE(callback.contains(QStringLiteral("ref=ALICE2026")));

    bool finished = false, succeeded = false;
    QObject::connect(handler.get(), &URLHandler::loginCallbackFinished, [&](bool ok) {
        finished = true;
        succeeded = ok;
    });
    EXPECT_EQ(openInSecondProcess(callback), 0);
    ASSERT_TRUE(waitFor([&] { return finished; }, 30000));
    EXPECT_TRUE(succeeded) << (toasts.empty() ? std::string() : toasts.back().description.toStdString());
    EXPECT_TRUE(gate->isSignedIn());
    EXPECT_EQ(page(), QStringLiteral("emailPage")); // the flow never moves by itself

    // The same link again finds no sign-in waiting and is dropped.
    finished = false;
    // Counted before the second hand-off, so the wait can tell when that hand-off has been
    // handled.
    const size_t handled = outcomes.size();
    EXPECT_EQ(openInSecondProcess(callback), 0);
    ASSERT_TRUE(waitFor([&] { return outcomes.size() > handled; }));
    EXPECT_EQ(outcomes.back(), URLHandler::Outcome::dropped);
    // One more event pass, so a late loginCallbackFinished would already have been delivered
    // before checking that none came.
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
}

TEST_F(AuthFlow, ResetThroughTheMailedLinkThenTheNewPasswordLogsInAndTheOldFails)
{
    const QString email = QStringLiteral("rita.reset@example.com");
    // Seeds an account with a known old password for the final check that it no longer works.
    standin.addAuthUser(email, QStringLiteral("old-password-1"));
    // The page is set directly, and the short wait lets the new page be swapped in before it is
    // clicked.
    coordinator->setCurrentPage(QStringLiteral("loginPage"));
    QTest::qWait(50);
    click(find("forgotPasswordLink"));
    ASSERT_EQ(page(), QStringLiteral("forgotPasswordPage"));

    // A reset link nobody asked for in this run is dropped.
    const size_t handled = outcomes.size();
    // Nothing awaits a reset link yet, so this forged token must be dropped and leave no token
    // behind.
    EXPECT_EQ(openInSecondProcess(QStringLiteral("tarrow://reset-password?token=forged")), 0);
    ASSERT_TRUE(waitFor([&] { return outcomes.size() > handled; }));
    EXPECT_EQ(outcomes.back(), URLHandler::Outcome::dropped);
    EXPECT_FALSE(coordinator->resetPasswordToken().has_value());

    type("emailField", email);
    click(find("nextButton"));
    // Step 2 follows only after the standin accepted the recovery request, which also produces the
    // mail read next.
    ASSERT_TRUE(waitFor([&] { return model()->property("currentStep").toInt() == 2; }))
        << model()->property("errorMessage").toString().toStdString();
    const Json mail = lastMail(email, "recovery");
    ASSERT_TRUE(mail.is_object());
    const QString link = QString::fromStdString(mail["link"].get<std::string>());
    ASSERT_TRUE(link.startsWith(QStringLiteral("tarrow://reset-password?token="))) << link.toStdString();

    // Handing the mailed link over moves the page to step 3, where the new password is entered.
    EXPECT_EQ(openInSecondProcess(link), 0);
    ASSERT_TRUE(waitFor([&] { return model()->property("currentStep").toInt() == 3; }));
    type("newPasswordField", QStringLiteral("brand-new-pass-7"));
    pressReturn(); // on to the confirmation
    // Return moved the focus to the confirmation field, so the text is typed straight in, without
    // a field lookup.
    typeText(QStringLiteral("brand-new-pass-7"));
    pressReturn();
    // The token being cleared is taken as the reset having finished.
    ASSERT_TRUE(waitFor([&] { return !coordinator->resetPasswordToken().has_value(); }))
        << model()->property("errorMessage").toString().toStdString();
    EXPECT_FALSE(model()->property("hasErrorMessage").toBool());
    EXPECT_TRUE(gate->isSignedIn());

    test::runTask(backend->signOut());
    ASSERT_FALSE(gate->isSignedIn());
    click(find("backToLogIn"));
    ASSERT_EQ(page(), QStringLiteral("loginPage"));
    type("emailField", email);
    type("passwordField", QStringLiteral("old-password-1"));
    pressReturn();
    ASSERT_TRUE(waitFor([&] { return model()->property("hasErrorMessage").toBool(); }));
    EXPECT_FALSE(gate->isSignedIn());

    // Sets the text rather than typing it, so it replaces the rejected old password; typing would
    // append to it.
    find("passwordField")->setProperty("text", QStringLiteral("brand-new-pass-7"));
    click("logInBlock", "primaryButton");
    ASSERT_TRUE(waitFor([&] { return gate->isSignedIn(); }))
        << model()->property("errorMessage").toString().toStdString();
}

TEST_F(AuthFlow, StandinFaultsEndInTheErrorLineWithoutAStuckSpinner)
{
    coordinator->setCurrentPage(QStringLiteral("loginPage"));
    QTest::qWait(50);
    // Every token request now gets a 500, so the log-in must end in an error message with the
    // spinner stopped.
    standin.setFault({QStringLiteral("/auth/v1/token"), QStringLiteral("POST"), 500,
                      Json{{"error", "server_error"}, {"message", "Backend unavailable"}}});
    type("emailField", QStringLiteral("alice@example.com"));
    type("passwordField", QStringLiteral("alice-password-1"));
    click("logInBlock", "primaryButton");
    // Waiting on the message, then checking isLoading, proves the request ended rather than hung.
    ASSERT_TRUE(waitFor([&] { return model()->property("hasErrorMessage").toBool(); }));
    EXPECT_FALSE(model()->property("isLoading").toBool());
    EXPECT_TRUE(find("errorLine")->isVisible());
    EXPECT_FALSE(gate->isSignedIn());

    // A connection cut before the answer ends the same way on the reset page.
    standin.clearFaults();
    // A dropped connection gives no HTTP answer at all, which is a different failure path from the
    // 500 above.
    test::StandinProcess::Fault drop;
    drop.path = QStringLiteral("/auth/v1/recover");
    drop.drop = true;
    standin.setFault(drop);
    click(find("forgotPasswordLink"));
    // Typed before the reset step shows, the address would go to the step leaving.
    ASSERT_TRUE(waitFor([&] { return model()->property("currentStep").toInt() == 1; }));
    // The reset page is taken once and searched directly, so a same-named field on the login page,
    // which may still exist, is not picked.
    QObject* const resetPage = view->rootObject()->property("page").value<QQuickItem*>();
    typeInto(find("emailField", resetPage), QStringLiteral("alice@example.com"));
    click(find("nextButton", resetPage));
    ASSERT_TRUE(waitFor([&] { return model()->property("hasErrorMessage").toBool(); }));
    EXPECT_FALSE(model()->property("isLoading").toBool());
    EXPECT_EQ(model()->property("currentStep").toInt(), 1);
    // A failed request leaves no reset link expected, so a link arriving later would be dropped.
    EXPECT_FALSE(coordinator->isAwaitingPasswordResetLink());

    // With the stand-in well again, the same page goes on.
    standin.clearFaults();
    // The address is still in the field, so clicking Next again is enough to retry.
    click(find("nextButton"));
    ASSERT_TRUE(waitFor([&] { return model()->property("currentStep").toInt() == 2; }));
}

// Offline no mail reaches anyone: a new user's account is ready at once, the page says so instead of
// asking for a mail, and its way on leads to the log-in page, which signs the user in. What would
// wait for a mail or a browser says on the page that it needs the hosted service.
TEST_F(OfflineAuthFlow, ANewAccountIsReadyAtOnceAndTheLogInPageSignsItIn)
{
    const QString email = QStringLiteral("olga.offline@example.org");
    type("emailField", email);
    click("continueBlock", "primaryButton");
    ASSERT_EQ(page(), QStringLiteral("registrationPage"));
    type("fullNameField", QStringLiteral("Olga Offline"));
    type("passwordField", QStringLiteral("quiet-hills-73"));
    click("createAccountBlock", "primaryButton");
    ASSERT_TRUE(waitFor([&] { return model()->property("showEmailConfirmation").toBool(); }))
        << model()->property("errorMessage").toString().toStdString();
    // Sign-up alone must not create a session, even offline where the account is ready at once.
    EXPECT_FALSE(gate->isSignedIn()) << "signing up alone signs nobody in";
    QQuickItem* logInNow = find("logInNowButton");
    ASSERT_TRUE(logInNow);
    EXPECT_TRUE(logInNow->isVisible());
    // Offline, the confirmation offers the way on to log in instead of a resend.
    EXPECT_FALSE(find("resendButton")->isVisible()) << "no mail to send again";

    click(logInNow);
    ASSERT_EQ(page(), QStringLiteral("loginPage"));
    // The login page comes up holding the address given at sign-up, so only the password is typed.
    EXPECT_EQ(model()->property("email").toString(), email);
    type("passwordField", QStringLiteral("quiet-hills-73"));
    click("logInBlock", "primaryButton");
    ASSERT_TRUE(waitFor([&] { return gate->isSignedIn(); }))
        << model()->property("errorMessage").toString().toStdString();
    EXPECT_EQ(model()->property("errorMessage").toString(), QString());
    EXPECT_EQ(backend->currentSession()->user.email.value_or(QString()), email);
}

TEST_F(OfflineAuthFlow, ProvidersAndMailSayTheyNeedTheHostedServiceOnThePage)
{
    // Google, Apple and single sign-on open no browser: the page says why.
    for (const char* button : {"googleButton", "appleButton", "ssoButton"}) {
        // Names the failing button in any message from this pass of the loop.
        SCOPED_TRACE(button);
        click(find(button));
        QQuickItem* notice = find("providerNotice");
        ASSERT_TRUE(notice);
        EXPECT_TRUE(waitFor([&] { return notice->isVisible(); }, 5000));
        EXPECT_TRUE(notice->property("text").toString().contains(QStringLiteral("needs the hosted service")))
            << notice->property("text").toString().toStdString();
    }
    // Runs pending events so that a browser open queued by any click would show up in opened().
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser.opened().isEmpty());
    EXPECT_EQ(page(), QStringLiteral("emailPage"));

    // A password reset is refused on its page with what to do instead.
    coordinator->setCurrentPage(QStringLiteral("loginPage"));
    QTest::qWait(50);
    click(find("forgotPasswordLink"));
    ASSERT_EQ(page(), QStringLiteral("forgotPasswordPage"));
    type("emailField", QStringLiteral("alice@example.com"));
    pressReturn();
    // The refusal arrives asynchronously, so the test waits for a non-empty message before reading
    // it.
    ASSERT_TRUE(waitFor([&] { return !model()->property("errorMessage").toString().isEmpty(); }));
    const QString refusal = model()->property("errorMessage").toString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("need the hosted service"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("Log in with your password"))) << refusal.toStdString();
    // Step 1 means the page never moved on to the step that asks the user to check their mail.
    EXPECT_EQ(model()->property("currentStep").toInt(), 1) << "no \"check your mail\" step";
}
