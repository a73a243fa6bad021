// The styler client and the default processor against the stand-in's middleware.
#include "MiddlewareFixture.h"
#include "pipeline/DefaultProcessor.h"
#include "pipeline/MiddlewareClient.h"
#include "support/TestHelpers.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {
// Fixture that builds a DefaultProcessor on the shared session, preferences, error logger and
// virtual clock, and records every Cursor action that is actually run.
class StylerTest : public MiddlewareTest
{
protected:
    // The LLM base is the given URL and the web base is that URL with /api/v1 appended, so both
    // routes the feature flag can choose reach the same server. The Cursor callback does not act
    // when it is called. It returns a closure that appends the text and files to cursorCalls only
    // when invoked, which lets a test check what the action would send.
    std::unique_ptr<DefaultProcessor> makeProcessor(QUrl middleware)
    {
        MiddlewareEndpoints endpoints{middleware, appendPath(middleware, QStringLiteral("/api/v1"))};
        // The endpoint is resolved on every styling call, so a flag changed between calls takes
        // effect. isEmail selects the email route instead of the normal one.
        DefaultProcessor::Styler styler = [this, endpoints](QString text, bool isEmail, CancelToken cancel) {
            return OpenpipeLatencyStyler::stylize(
                *session, OpenpipeLatencyStyler::endpoint(endpoints, analytics, isEmail), text, cancel);
        };
        return std::make_unique<DefaultProcessor>(
            *preferences, terms, *session, *errorLogger, clock, styler,
            [this](QString text, QVariantMap files) {
                return std::function<void()>([this, text, files] { cursorCalls.push_back({text, files}); });
            });
    }
    // app and names default to empty, which gives a transcript with no application context and no
    // screen names.
    ActionPipelineResult process(DefaultProcessor& p, const QString& transcript,
                                 std::optional<AppInfo> app = {}, std::optional<QStringList> names = {})
    {
        // Small steps of virtual time, so the 6 s bound only runs out when the styler really stalls.
        return runTimed(p.process(transcript, app, names), 5);
    }
    // Error rows are written asynchronously, so tests poll this count rather than reading it once.
    int errorRows() { return int(standin.rows(QStringLiteral("error_logs")).size()); }

    // One entry per invoked Cursor action: the text first, then the files map, in invocation
    // order.
    std::vector<std::pair<QString, QVariantMap>> cursorCalls;
};

// extra becomes additionalInfo, which is where the processor looks for keys such as "glossary" and
// "files".
AppInfo app(const QString& name, QVariantMap extra = {})
{
    AppInfo a;
    a.appName = name;
    a.additionalInfo = extra;
    return a;
}
} // namespace

// The block always ends with three slots: full name, first name, then email. Each slot is empty
// when unknown. With no user it reads "[ , , ]". With Ann Lee and no email, the terms come first
// and the block ends "Ann Lee, Ann, ]". Once the email is set, that last slot holds the address.
TEST(PreparedTextTest, HintBlockHoldsTermsAndTheUser)
{
    UserModel ann;
    ann.firstName = QStringLiteral("Ann");
    ann.lastName = QStringLiteral("Lee");
    EXPECT_EQ(DefaultProcessor::preparedText("hi", {}, std::nullopt), "<glossary>[ , , ]</glossary>\nhi");
    EXPECT_EQ(DefaultProcessor::preparedText("hi", {"Qt", "QCoro"}, ann),
              "<glossary>[Qt, QCoro, Ann Lee, Ann, ]</glossary>\nhi");
    ann.email = QStringLiteral("ann@example.com");
    EXPECT_EQ(DefaultProcessor::preparedText("hi", {}, ann),
              "<glossary>[Ann Lee, Ann, ann@example.com]</glossary>\nhi");
}

// Only the exact string "test" in "new-backend" selects the web base. "Test" (different case),
// boolean true and no flag at all keep the LLM base. The email flag only switches the path to
// /llm/email.
TEST(StylerEndpointTest, FeatureFlagPicksTheBase)
{
    RecordingAnalytics analytics;
    const MiddlewareEndpoints e{QUrl("https://llm.example"), QUrl("https://web.example/api/v1")};
    struct Case
    {
        QVariant flag;
        bool email;
        const char* expected;
    } cases[] = {
        {QVariant(), false, "https://llm.example/llm/normal"},
        {QVariant(QStringLiteral("test")), false, "https://web.example/api/v1/llm/normal"},
        {QVariant(QStringLiteral("test")), true, "https://web.example/api/v1/llm/email"},
        {QVariant(QStringLiteral("Test")), false, "https://llm.example/llm/normal"},
        {QVariant(true), true, "https://llm.example/llm/email"},
    };
    for (const auto& c : cases) {
        // The flag is set again on every iteration, so each case is independent of the one before
        // it.
        analytics.setFeatureFlag(QStringLiteral("new-backend"), c.flag);
        EXPECT_EQ(OpenpipeLatencyStyler::endpoint(e, analytics, c.email).toString(), c.expected)
            << c.expected;
    }
}

// Terms are ordered as the app glossary from additionalInfo first, then personal, then team.
// "Disabled" is still listed, so isEnabled does not filter here. With contextAwareness off the app
// glossary is dropped, which gives the same list as having no app at all.
TEST_F(StylerTest, ContextTermsFollowTheSettingsAndDictionaries)
{
    auto processor = makeProcessor(base());
    GlossaryItem on, off;
    on.term = QStringLiteral("Tarrow");
    off.term = QStringLiteral("Disabled");
    off.isEnabled = false;
    terms.personal = {on, off};
    terms.team = {QStringLiteral("TeamWord")};
    const AppInfo slack = app("Slack", {{"glossary", QStringList{"#general", "Bob"}}});

    EXPECT_EQ(processor->contextTerms(slack),
              (QStringList{"#general", "Bob", "Tarrow", "Disabled", "TeamWord"}));
    preferences->update([](Preferences& p) { p.contextAwareness = false; });
    EXPECT_EQ(processor->contextTerms(slack), (QStringList{"Tarrow", "Disabled", "TeamWord"}));
    EXPECT_EQ(processor->contextTerms(std::nullopt), (QStringList{"Tarrow", "Disabled", "TeamWord"}));
}

// Screen names ("Zed") go into the hint sent to the styler after the team terms and before the
// user fields. They are left out of llmInput. The transcript's spacing is sent unchanged. A Mail
// app routes to /llm/email, and exactly one request goes there.
TEST_F(StylerTest, StylesWithTheExactHintBodyAndRoute)
{
    signIn();
    session->setCurrentUser(ann(true));
    terms.team = {QStringLiteral("Archers")};
    auto processor = makeProcessor(base());

    const auto result =
        process(*processor, "see you at   the archers meeting", app("Slack"), QStringList{"Zed"});
    const QString expectedBody = "<glossary>[Archers, Zed, Ann Lee, Ann, ann@example.com]</glossary>\nsee "
                                 "you at   the archers meeting";
    EXPECT_EQ(lastBody("/llm/normal"), Json({{"transcript", expectedBody.toStdString()}}));
    EXPECT_EQ(
        result.llmInput.value_or(""),
        "<glossary>[Archers, Ann Lee, Ann, ann@example.com]</glossary>\nsee you at   the archers meeting")
        << "screen names reach the styler but not the log's input";
    EXPECT_EQ(result.text, "See you at the Archers meeting.")
        << "the hint is read, not styled into the text, and its term is written as it is spelled";
    EXPECT_TRUE(result.shouldPaste);
    EXPECT_FALSE(result.additionalActions);
    EXPECT_EQ(errorRows(), 0);

    const auto mail = process(*processor, "thanks", app("Mail"));
    // This prefix comes from the server's email route, so it shows the Mail request really took
    // that route.
    EXPECT_TRUE(mail.text.startsWith("Hi,\n\n"));
    EXPECT_EQ(standin.requestsTo("/llm/email").size(), 1u);
}

// Each case makes the normal route fail in a different way: a 500, an empty result, a non-string
// result, a body that is not JSON, and a 9 MiB result. Every case must return the transcript
// unchanged and add exactly one error row.
TEST_F(StylerTest, FailuresFallBackToTheTranscriptAndAreLogged)
{
    signIn();
    session->setCurrentUser(ann(false));
    auto processor = makeProcessor(base());
    struct Case
    {
        const char* name;
        int status;
        Json body;
        bool malformed;
    } cases[] = {
        {"server error", 500, Json(), false},
        {"empty result", 200, Json{{"result", ""}}, false},
        {"wrong type", 200, Json{{"result", 42}}, false},
        {"not JSON", 200, Json(), true},
        {"huge", 200, Json{{"result", std::string(9 * 1024 * 1024, 'x')}}, false},
    };
    int rows = 0;
    for (const auto& c : cases) {
        // Faults are cleared first so only the current case's fault is active.
        standin.clearFaults();
        StandinProcess::Fault f = fault("/llm/normal", "POST", c.status);
        f.body = c.body;
        f.malformed = c.malformed;
        standin.setFault(f);
        const auto result = process(*processor, "keep me as i am");
        EXPECT_EQ(result.text, "keep me as i am") << c.name;
        // Waiting for rows + 1 before moving on keeps one case's late log row from being counted
        // under the next case.
        ASSERT_TRUE(pump([&] { return errorRows() == rows + 1; })) << c.name;
        ++rows;
    }
    const Json row = standin.rows(QStringLiteral("error_logs")).back();
    EXPECT_TRUE(
        QString::fromStdString(row["error"].get<std::string>()).startsWith("OpenPipe / CDN timeout: "));
    // Both ids are lowercased, so the comparison ignores the letter case of the UUID.
    EXPECT_EQ(QString::fromStdString(row["user_id"].get<std::string>()).toLower(), aliceId.toLower());
}

// The server accepts the request but never answers. After 5900 ms of virtual time the task is
// still pending. The next 100 ms reaches 6000 ms, the processor returns the raw transcript, and
// the request is aborted, which the server counts in dropped.
TEST_F(StylerTest, LateStylerIsCutOffAfterSixSeconds)
{
    signIn();
    SilentServer silent;
    auto processor = makeProcessor(silent.url());
    auto task = processor->process(QStringLiteral("late words"), std::nullopt, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return silent.requests == 1; }));
    clock.advance(5900);
    // Lets any timer due by 5900 ms fire before the check that the task is still pending.
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock.advance(100);
    ASSERT_TRUE(waitUntil([&] { return task.isReady(); }, 2000));
    EXPECT_EQ(QCoro::waitFor(std::move(task)).text, "late words");
    EXPECT_TRUE(waitUntil([&] { return silent.dropped == 1; })) << "the styler request is aborted";
}

// With times = 1 only the first 401 fails, so the client renews its token, retries once and gets
// styled text from two requests. With the fault left on, the retry also gets 401 and no third
// request follows, so the raw text comes back.
TEST_F(StylerTest, AuthorizationFailureRenewsTheTokenOnce)
{
    signIn();
    auto processor = makeProcessor(base());
    StandinProcess::Fault once = fault("/llm/normal", "POST", 401);
    once.times = 1;
    standin.setFault(once);
    EXPECT_EQ(process(*processor, "hello").text, "Hello.");
    EXPECT_EQ(requestCount("/llm/normal"), 2);
    EXPECT_TRUE(log.contains("🔄 Clearing cached JWT and retrying with fresh token..."));

    // Clears the request log so requestCount counts only the second round.
    standin.clearLog();
    standin.setFault(fault("/llm/normal", "POST", 401));
    EXPECT_EQ(process(*processor, "hello").text, "hello");
    EXPECT_EQ(requestCount("/llm/normal"), 2) << "a second authorization failure is final";
}

// One dropped connection is retried once and succeeds. The log line is checked with its spelling
// exactly as the code emits it. With times = -1 every attempt drops: still only two requests go
// out, and the raw transcript is returned.
TEST_F(StylerTest, LostConnectionIsSentOnceMore)
{
    signIn();
    auto processor = makeProcessor(base());
    StandinProcess::Fault drop = fault("/llm/normal", "POST");
    drop.drop = true;
    drop.times = 1;
    standin.setFault(drop);
    EXPECT_EQ(process(*processor, "hello").text, "Hello.");
    EXPECT_TRUE(log.contains("Erorr is: "));

    standin.clearLog();
    drop.times = -1;
    standin.setFault(drop);
    EXPECT_EQ(process(*processor, "hello").text, "hello");
    EXPECT_EQ(requestCount("/llm/normal"), 2);
}

// A Cursor app that has a files map gets an action whether styling succeeded or fell back. The
// action carries the styled text in the first case and the raw transcript in the second, along
// with the files map. Without a "files" key there is no action.
TEST_F(StylerTest, CursorActionFollowsStylingAndFallback)
{
    signIn();
    auto processor = makeProcessor(base());
    const AppInfo cursor = app("Cursor", {{"files", QVariantMap{{"main.cpp", "/src/main.cpp"}}}});
    auto styled = process(*processor, "open main", cursor);
    ASSERT_TRUE(styled.additionalActions);
    styled.additionalActions();
    standin.setFault(fault("/llm/normal", "POST", 500));
    auto fallback = process(*processor, "open main", cursor);
    ASSERT_TRUE(fallback.additionalActions);
    fallback.additionalActions();
    ASSERT_EQ(cursorCalls.size(), 2u);
    EXPECT_EQ(cursorCalls[0].first, styled.text);
    EXPECT_EQ(cursorCalls[1].first, "open main");
    EXPECT_EQ(cursorCalls[1].second.value("main.cpp").toString(), "/src/main.cpp");
    EXPECT_FALSE(process(*processor, "x", app("Cursor")).additionalActions) << "no files map, no action";
}
