// The root view's gating: which page shows after each auth event, what is queried and started,
// and in which order, on the virtual clock with a recording fake of the services.
#include "app/shell/AppViewModel.h"
#include "app/shell/AppViewServices.h"
#include "platform/backend/BackendError.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Errors.h"
#include "platform/foundation/NotificationCenter.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/StoreFixture.h"
#include "preferences/UserPreferences.h"

#include <deque>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Two distinct user ids for the tests; only their being different matters, and each comes back in
// the recorded "startSession <id>" call.
const QString alice = QStringLiteral("0b6c4d1e-1111-4a5b-9c8d-000000000001");
const QString bob = QStringLiteral("0b6c4d1e-2222-4a5b-9c8d-000000000002");

// Fake of the services the view model calls: each call is appended to calls with its virtual time,
// and scripted queues decide the outcome of each user-row lookup and each refresh.
class RecordingServices final : public AppViewServices
{
public:
    // Scripted result of one userRowExists call: the row is found, it is missing, a network
    // failure is thrown, or a backend 401 is thrown for a rejected token.
    enum class Answer { row, none, transportFailure, tokenRefused };
    // Scripted result of one refreshSession call: success, a rejection that runs the signedOut
    // hook and then throws a 400, or a timeout error.
    enum class Refresh { ok, refused, noAnswer };

    // Reports the flag that startSession sets and endSession clears, so the model can tell whether
    // a session is already running.
    bool sessionStarted() const override { return started; }
    void startSession(const QUuid& userId) override
    {
        record(QStringLiteral("startSession ") + userId.toString(QUuid::WithoutBraces));
        started = true;
    }
    QCoro::Task<> endSession() override
    {
        record(QStringLiteral("endSession"));
        started = false;
        co_return;
    }
    QCoro::Task<bool> userRowExists(QUuid) override
    {
        record(QStringLiteral("users"));
        // Each query takes the front of answers. Once the queue is empty, every later query finds
        // the row, so a case only scripts what happens before the first success.
        const Answer answer = answers.empty() ? Answer::row : answers.front();
        if (!answers.empty()) answers.pop_front();
        // The throw happens inside the coroutine, so the error reaches the model where it awaits
        // the task, not where it calls.
        if (answer == Answer::transportFailure) throw NetworkError::networkFailed();
        if (answer == Answer::tokenRefused)
            throw BackendError(QStringLiteral("/rest/v1/users"), 401, QStringLiteral("PGRST301"),
                               QStringLiteral("The access token is invalid or has expired."));
        co_return answer == Answer::row;
    }
    QCoro::Task<> refreshSession() override
    {
        record(QStringLiteral("refresh"));
        // Same queue rule as for answers: an empty queue means the refresh succeeds.
        const Refresh outcome = refreshes.empty() ? Refresh::ok : refreshes.front();
        if (!refreshes.empty()) refreshes.pop_front();
        // A timeout carries no status code, which models a refresh that got no answer, unlike the
        // 400 below.
        if (outcome == Refresh::noAnswer) throw BackendError::timeout(QStringLiteral("/auth/v1/token"));
        if (outcome == Refresh::refused) {
            // As the client does: the session is forgotten and announced before the error returns.
            if (signedOut) signedOut();
            throw BackendError(QStringLiteral("/auth/v1/token"), 400,
                               QStringLiteral("refresh_token_not_found"),
                               QStringLiteral("Invalid Refresh Token"));
        }
        co_return;
    }
    QCoro::Task<> loadConfig() override
    {
        record(QStringLiteral("loadConfig"));
        co_return;
    }
    void startDictationServices() override { record(QStringLiteral("services")); }
    QCoro::Task<> signOut(QString scope) override
    {
        record(QStringLiteral("signOut ") + scope);
        co_return;
    }
    void showToast(const ToastRequest& toast) override { toasts.push_back(toast); }
    QString supportEmail() const override { return QStringLiteral("help@example.com"); }

    // Stamps each call with the virtual clock's elapsed milliseconds, or 0 before a clock is
    // attached, so tests can measure the gap between two calls.
    void record(const QString& call) { calls.push_back({call, clock ? clock->elapsedMs() : 0}); }
    // Call names without their times, for checking order and counts.
    QStringList names() const
    {
        QStringList out;
        for (const auto& c : calls) out << c.first;
        return out;
    }

    // Not owned. The fixture points it at its VirtualClock and must set it again after each reset
    // of the fake.
    Clock* clock = nullptr;
    bool started = false;
    std::deque<Answer> answers;
    std::deque<Refresh> refreshes;
    // Optional hook for a refused refresh; one test wires it to send SignedOut into the model.
    std::function<void()> signedOut;
    std::vector<std::pair<QString, qint64>> calls;
    std::vector<ToastRequest> toasts;
};

// Only the access token and the user id are filled; both derive from the given id.
AuthSession sessionFor(const QString& userId)
{
    AuthSession session;
    session.accessToken = QStringLiteral("token-") + userId;
    session.user.id = userId;
    return session;
}

// One virtual clock, the recording fake, and preferences on the StoreFixture's files, with a fresh
// view model for each test.
class AppViewGating : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        services.clock = &clock;
        user = std::make_unique<UserPreferences>(*files);
        // OnboardingPreferences is built over UserPreferences. Members are destroyed in reverse
        // order (model, onboarding, user), so each object outlives everything that uses it.
        onboarding = std::make_unique<OnboardingPreferences>(*files, *user);
        model = std::make_unique<AppViewModel>(services, *onboarding, clock);
    }
    // Stores an onboarding state that the model treats as finished, as the dashboard page in the
    // tests shows.
    void finishOnboarding() { onboarding->setState(OnboardingState{10, true}); }
    void send(AuthChangeEvent event, std::optional<QString> userId)
    {
        // A session is passed only when an id is given. processEvents lets queued work and
        // coroutine continuations run before the test inspects state.
        model->handleAuthEvent(event, userId ? std::optional(sessionFor(*userId)) : std::nullopt);
        QCoreApplication::processEvents();
    }
    // Lets every due timer fire, one virtual millisecond step at a time where it matters.
    void advance(qint64 ms)
    {
        // Timers that are due at the new time fire only once the event loop runs.
        clock.advance(ms);
        QCoreApplication::processEvents();
    }

    VirtualClock clock;
    RecordingServices services;
    std::unique_ptr<UserPreferences> user;
    std::unique_ptr<OnboardingPreferences> onboarding;
    std::unique_ptr<AppViewModel> model;
};

TEST_F(AppViewGating, NoStoredSessionFadesToSignInWithoutAQuery)
{
    // Before any auth event the model is loading, with the loader fully shown and the content
    // hidden.
    EXPECT_TRUE(model->isLoading());
    EXPECT_EQ(model->loaderOpacity(), 1.0);
    EXPECT_EQ(model->contentOpacity(), 0.0);
    send(AuthChangeEvent::InitialSession, std::nullopt);
    EXPECT_EQ(model->page(), "auth");
    // The loader fades at once; the content comes 0.3 s later.
    EXPECT_EQ(model->loaderOpacity(), 0.0);
    EXPECT_TRUE(model->isLoading());
    advance(299);
    EXPECT_TRUE(model->isLoading());
    advance(1);
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->contentOpacity(), 1.0);
    // Without a session the model still ends any session, and it never queries the users row.
    EXPECT_EQ(services.names(), QStringList{"endSession"});
}

TEST_F(AppViewGating, KeptSessionOfAnOnboardedUserStartsEverythingInOrder)
{
    finishOnboarding();
    send(AuthChangeEvent::InitialSession, alice);
    // The row check comes before the session starts, then the config loads, and the dictation
    // services start last.
    EXPECT_EQ(services.names(), (QStringList{"users", "startSession " + alice, "loadConfig", "services"}));
    EXPECT_EQ(model->page(), "dashboard");
    advance(300);
    EXPECT_FALSE(model->isLoading());
}

TEST_F(AppViewGating, UnfinishedOnboardingWaitsHalfASecondAndStartsNoServicesUntilItIsDone)
{
    send(AuthChangeEvent::InitialSession, alice);
    // Nothing is called at once, although the page has already switched to onboarding.
    EXPECT_TRUE(services.calls.empty());
    EXPECT_EQ(model->page(), "onboarding");
    advance(500);
    EXPECT_EQ(services.names(), (QStringList{"users", "startSession " + alice, "loadConfig"}));
    // The first call is stamped at 500 ms, so the user-row query waits out the half second.
    EXPECT_EQ(services.calls.front().second, 500);
    // Finishing onboarding brings the services up without another sign-in event, once.
    finishOnboarding();
    EXPECT_EQ(model->page(), "dashboard");
    // Storing the same finished state again must not start the services a second time.
    onboarding->setState(OnboardingState{10, true});
    EXPECT_EQ(services.names().count("services"), 1);
}

TEST_F(AppViewGating, UserRowLookupRetriesOnTheClock)
{
    using A = RecordingServices::Answer;
    struct Case
    {
        const char* name;
        std::deque<A> answers;
        qint64 advanceMs;
        int queries;
        bool started;
        bool toast;
        bool signedOut;
    };
    const Case cases[] = {
        {"row on the third query", {A::none, A::none, A::row}, 5000, 3, true, false, false},
        {"row never appears: five queries, then give up", {A::none, A::none, A::none, A::none, A::none}, 10000, 5,
         false, true, true},
        // A request that failed says nothing about the row: it is retried, never counted.
        {"transport failures are no missing row",
         {A::transportFailure, A::transportFailure, A::transportFailure, A::transportFailure,
          A::transportFailure, A::transportFailure, A::row},
         200000, 7, true, false, false},
    };
    // Each case rebuilds the fake and the model, but the clock and the preferences carry over, so
    // times are measured from start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a default fake clears its queues and records, and also its clock pointer,
        // which is why the clock is set again on the next line.
        services = RecordingServices();
        services.clock = &clock;
        services.answers = c.answers;
        // The new model binds to the reset fake; the previous model is destroyed here.
        model = std::make_unique<AppViewModel>(services, *onboarding, clock);
        finishOnboarding();
        const qint64 start = clock.elapsedMs();
        send(AuthChangeEvent::SignedIn, alice);
        // Steps of 100 ms let each retry timer fire close to its due time. 200 s in the last case
        // leaves room for however the failures are spaced.
        for (qint64 t = 0; t < c.advanceMs; t += 100) advance(100);
        EXPECT_EQ(services.names().count("users"), c.queries);
        EXPECT_EQ(services.started, c.started);
        EXPECT_EQ(services.toasts.size(), c.toast ? 1u : 0u);
        EXPECT_EQ(services.names().contains("signOut local"), c.signedOut);
        EXPECT_FALSE(services.names().contains("signOut global"));
        EXPECT_EQ(model->page(), c.started ? "dashboard" : "auth");
        EXPECT_FALSE(model->isLoading());
        if (QString(c.name).startsWith("row on the third")) {
            // The queries run at start, +1000 and +2000 ms, so the third one is 2000 ms after the
            // first.
            EXPECT_EQ(services.calls[2].second - start, 2000); // one second apart
        }
        if (c.toast) {
            EXPECT_EQ(services.toasts[0].title, "Authentication Error");
            EXPECT_EQ(services.toasts[0].description,
                      "User not found in database after signup. Please contact help@example.com");
            EXPECT_EQ(services.toasts[0].seconds, 3.0);
            // The give-up comes one second after the fifth query.
            const auto& fifth = services.calls[4];
            const auto signOut = std::find_if(services.calls.begin(), services.calls.end(),
                                              [](const auto& c) { return c.first == "signOut local"; });
            // Five missing rows put the queries at 0 to 4000 ms. The local sign-out and the toast
            // follow at 5000 ms, and the rest of the 10 s brings no further query.
            EXPECT_EQ(signOut->second - fifth.second, 1000);
        }
    }
}

// A token the backend refuses is no network outage: one refresh decides, and a refused refresh
// (a kept session the backend no longer knows) ends on the sign-in page at once, not in the
// loader's retries.
TEST_F(AppViewGating, ARefusedTokenIsRefreshedOnceAndARefusedRefreshEndsOnSignIn)
{
    using A = RecordingServices::Answer;
    using R = RecordingServices::Refresh;
    struct Case
    {
        const char* name;
        std::deque<A> answers;
        std::deque<R> refreshes;
        QStringList calls; // up to the page
        bool started;
    };
    // In the third case the row check is refused again after a good refresh, so the model signs
    // out locally itself. No endSession is recorded, because nothing sends SignedOut.
    const Case cases[] = {
        {"refreshed, then found",
         {A::tokenRefused, A::row},
         {R::ok},
         {"users", "refresh", "users", "startSession " + alice, "loadConfig", "services"},
         true},
        {"refresh refused: the client's sign-out shows sign-in",
         {A::tokenRefused},
         {R::refused},
         {"users", "refresh", "endSession"},
         false},
        {"refused again after a good refresh: signed out here",
         {A::tokenRefused, A::tokenRefused},
         {R::ok},
         {"users", "refresh", "users", "signOut local"},
         false},
        {"a refresh without an answer is tried again with the next refusal",
         {A::tokenRefused, A::tokenRefused, A::row},
         {R::noAnswer, R::ok},
         {"users", "refresh", "users", "refresh", "users", "startSession " + alice, "loadConfig", "services"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services = RecordingServices();
        services.clock = &clock;
        services.answers = c.answers;
        services.refreshes = c.refreshes;
        model = std::make_unique<AppViewModel>(services, *onboarding, clock);
        // Delivers SignedOut into the model while its sign-in is still running, the way the client
        // announces a forgotten session.
        services.signedOut = [this] { model->handleAuthEvent(AuthChangeEvent::SignedOut, std::nullopt); };
        finishOnboarding();
        send(AuthChangeEvent::InitialSession, alice);
        // Well within a few seconds; nothing more is asked afterwards.
        for (int t = 0; t < 60; ++t)
            advance(100);
        EXPECT_EQ(services.names(), c.calls);
        EXPECT_EQ(services.started, c.started);
        EXPECT_EQ(model->page(), c.started ? "dashboard" : "auth");
        EXPECT_FALSE(model->isLoading());
        // isBusy is false once no event is still being handled.
        EXPECT_FALSE(model->isBusy());
        EXPECT_TRUE(services.toasts.empty()) << "no 'User not found' toast for a refused session";
        // Another minute of virtual time shows that no late retry or timer adds calls.
        for (int t = 0; t < 60; ++t)
            advance(1000);
        EXPECT_EQ(services.names(), c.calls);
    }
}

TEST_F(AppViewGating, EventsThatDoNotChangeThePageOnlyPassThrough)
{
    finishOnboarding();
    send(AuthChangeEvent::InitialSession, alice);
    advance(300);
    // Calls are cleared so that only what the following events cause is checked.
    services.calls.clear();
    for (auto event : {AuthChangeEvent::TokenRefreshed, AuthChangeEvent::UserUpdated,
                       AuthChangeEvent::PasswordRecovery}) {
        send(event, alice);
        EXPECT_FALSE(model->isLoading());
        EXPECT_EQ(model->loaderOpacity(), 0.0);
    }
    EXPECT_TRUE(services.calls.empty());

    // A second sign-in of the same user while the session runs: the loader flashes, no query.
    send(AuthChangeEvent::SignedIn, alice);
    // The loader shows again even though the user is unchanged.
    EXPECT_TRUE(model->isLoading());
    advance(300);
    EXPECT_FALSE(model->isLoading());
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(AppViewGating, AnotherUsersSignInEndsThePreviousSessionFirst)
{
    finishOnboarding();
    send(AuthChangeEvent::InitialSession, alice);
    // Only bob's sign-in is recorded from here on.
    services.calls.clear();
    send(AuthChangeEvent::SignedIn, bob);
    EXPECT_EQ(services.names(), (QStringList{"endSession", "users", "startSession " + bob, "loadConfig"}));
    // The dictation services are process-wide: brought up once.
    EXPECT_FALSE(services.names().contains("services"));
}

TEST_F(AppViewGating, EventsAreHandledOneAtATimeAndALaterSignOutWins)
{
    using A = RecordingServices::Answer;
    finishOnboarding();
    // Three missing rows keep the sign-in waiting between retries, which gives the sign-out a
    // chance to queue behind it.
    services.answers = {A::none, A::none, A::none};
    send(AuthChangeEvent::SignedIn, alice);
    send(AuthChangeEvent::SignedOut, std::nullopt);
    // The sign-out waits for its turn...
    EXPECT_FALSE(services.names().contains("endSession"));
    EXPECT_TRUE(model->isBusy());
    advance(1000);
    // ...and the pending sign-in gives way to it at its next wait.
    EXPECT_EQ(services.names().count("users"), 1);
    EXPECT_TRUE(services.names().contains("endSession"));
    EXPECT_FALSE(services.started);
    advance(300);
    EXPECT_EQ(model->page(), "auth");
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->isBusy());
    // The abandoned sign-in never reaches the give-up toast.
    EXPECT_TRUE(services.toasts.empty());
}

TEST_F(AppViewGating, SessionExpiredReturnsToSignInWithoutTheLoader)
{
    finishOnboarding();
    send(AuthChangeEvent::InitialSession, alice);
    advance(300);
    ASSERT_EQ(model->page(), "dashboard");
    int changes = 0;
    // Connected only after the dashboard is reached, so the count starts with the expiry.
    QObject::connect(model.get(), &AppViewModel::stateChanged, [&] { ++changes; });
    // Posted on the shared center, which the model observes.
    NotificationCenter::shared().post(QString::fromLatin1(Notifications::SessionExpired));
    EXPECT_EQ(model->page(), "auth");
    EXPECT_FALSE(model->isLoading());
    // Observed once, however often it is posted.
    NotificationCenter::shared().post(QString::fromLatin1(Notifications::SessionExpired));
    EXPECT_EQ(changes, 1);
}

} // namespace
