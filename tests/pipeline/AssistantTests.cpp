// The voice-command assistant against the stand-in's "/llm/autopilot".
#include "MiddlewareFixture.h"
#include "pipeline/CommandProcessor.h"
#include "pipeline/MiddlewareClient.h"
#include "pipeline/PipelineError.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {
// Builds a CommandProcessor against the autopilot path; toasts it raises are collected in shown
// rather than displayed.
class AssistantTest : public MiddlewareTest
{
protected:
    void SetUp() override
    {
        MiddlewareTest::SetUp();
        // Hosted by default; a test calls make again to switch backends, which replaces the
        // processor but keeps any fault already set on standin.
        make(BackendKind::hosted);
    }
    void make(BackendKind backend)
    {
        // The toast callback only records the request, so tests can check title, text, kind and
        // seconds exactly.
        processor = std::make_unique<CommandProcessor>(
            *preferences, *session, clock, appendPath(base(), QStringLiteral("/llm/autopilot")),
            [this](const ToastRequest& t) { shown.push_back(t); }, backend);
    }
    void enableAssistant()
    {
        // ocrEnabled is the preference the processor treats as the assistant switch.
        preferences->update([](Preferences& p) { p.ocrEnabled = true; });
    }
    LLMResult ask(const QString& transcript, std::optional<QString> screen = {},
                  std::optional<AppInfo> app = {}, const QString& selected = {})
    {
        // runTimed drives the coroutine on virtual time, and its exceptions reach the caller,
        // which the failure tests rely on.
        return runTimed(processor->process(transcript, screen, app, selected), 100);
    }

    std::unique_ptr<CommandProcessor> processor;
    std::vector<ToastRequest> shown;
};
} // namespace

// The switch is off: the input comes back unchanged, the output is empty, and one 7 s info toast
// is the only effect.
TEST_F(AssistantTest, SwitchOffAsksToEnableAndSendsNothing)
{
    signIn();
    const LLMResult r = ask("hey tarrow open mail");
    EXPECT_EQ(r.input, "hey tarrow open mail");
    EXPECT_EQ(r.output, "");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Enable Tarrow Assistant");
    EXPECT_EQ(shown[0].description, "To use 'Hey Tarrow', enable it in the settings tab in the app.");
    EXPECT_EQ(shown[0].kind, ToastKind::info);
    EXPECT_EQ(shown[0].seconds, 7.0);
    EXPECT_EQ(requestCount("/llm/autopilot"), 0);
}

TEST_F(AssistantTest, SendsEveryKeyEvenWhenEmptyAndTrimsTheReply)
{
    signIn();
    enableAssistant();
    // This user has no profile details, so each missing field becomes "Not provided" in
    // sessionContext.
    session->setCurrentUser(ann(false));
    // No screen, app or selection is given, yet every key is sent, as an empty string.
    const LLMResult r = ask("hey tarrow summarise this");
    const Json expected = {{"transcript", "hey tarrow summarise this"},
                           {"windowContext", ""},
                           {"ocrText", ""},
                           {"sessionContext",
                            "User: Ann Lee\nEmail: Not provided\nRole: Not provided\nCompany: Not "
                            "provided\nReferral Code: Not provided"},
                           {"selectedText", ""}};
    EXPECT_EQ(lastBody("/llm/autopilot"), expected);
    // The result's input is the encoded request body, not the spoken transcript.
    EXPECT_EQ(r.input.toStdString(), json::encode(expected).toStdString());
    EXPECT_EQ(r.output, "[autopilot] Hey tarrow summarise this.");
    // The success toast is queued rather than raised during the call, so it only arrives once
    // events are processed.
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Tarrow Assistant");
    EXPECT_EQ(shown[0].description, "Successfully triggered!");
    EXPECT_EQ(shown[0].seconds, 2.0);

    AppInfo window;
    // Only windowTitle reaches the body, as windowContext; the app name is not one of the checked
    // keys.
    window.appName = QStringLiteral("Safari");
    window.windowTitle = QStringLiteral("Docs");
    ask("hey tarrow go", QStringLiteral("screen words"), window, QStringLiteral("picked"));
    const Json body = lastBody("/llm/autopilot");
    EXPECT_EQ(body["windowContext"], "Docs");
    EXPECT_EQ(body["ocrText"], "screen words");
    EXPECT_EQ(body["selectedText"], "picked");

    StandinProcess::Fault padded = fault("/llm/autopilot", "POST", 200);
    // A reply of "  done \n" is trimmed on both sides to "done".
    padded.body = Json{{"result", "  done \n"}};
    standin.setFault(padded);
    EXPECT_EQ(ask("hey tarrow go").output, "done");
}

TEST_F(AssistantTest, UserDescription)
{
    // With no user, the context is a fixed sentence instead of the field list.
    EXPECT_EQ(CommandProcessor::userContext(std::nullopt), "No user logged in");
    EXPECT_EQ(
        CommandProcessor::userContext(ann(true)),
        "User: Ann Lee\nEmail: ann@example.com\nRole: Engineer\nCompany: Archers\nReferral Code: REF123");
}

TEST_F(AssistantTest, ThreeFailedAttemptsThrowTheWrappedError)
{
    signIn();
    enableAssistant();
    // Every attempt gets a 500, so all three fail.
    standin.setFault(fault("/llm/autopilot", "POST", 500));
    // Read before the call so the waits between attempts can be measured on the virtual clock.
    const qint64 start = clock.elapsedMs();
    try {
        ask("hey tarrow fail");
        FAIL() << "expected the assistant to fail";
    } catch (const DomainError& e) {
        EXPECT_EQ(e.domain(), "AutoPilot.Cloudflare.API");
        EXPECT_EQ(e.code(), 0);
        // The message wraps the injected fault's text after the request-failed prefix.
        EXPECT_EQ(e.localizedDescription(), "Cloudflare Autopilot request failed: Injected fault");
    }
    EXPECT_EQ(requestCount("/llm/autopilot"), 3);
    // Two waits, 2 s and then 4 s, give at least 6000 ms for three attempts.
    EXPECT_GE(clock.elapsedMs() - start, 6000) << "2 s and then 4 s between the attempts";
    EXPECT_TRUE(log.contains("Attempt 2 failed, retrying in 4"));
}

TEST_F(AssistantTest, SignedOutFailsWithoutSending)
{
    // Not signed in: the call throws before any request is made.
    enableAssistant();
    EXPECT_THROW(ask("hey tarrow who am i"), DomainError);
    EXPECT_EQ(requestCount("/llm/autopilot"), 0);
}

// The embedded backend has no language model: it refuses for good with 501 and a reason, so it is
// asked once, with no waits, and the reason is what the user is shown. From a configured service a
// 501 is a failure like any other: three attempts, then the wrapped error.
TEST_F(AssistantTest, A501EndsTheCallOnlyFromTheEmbeddedBackend)
{
    signIn();
    enableAssistant();
    StandinProcess::Fault refused = fault("/llm/autopilot", "POST", 501);
    refused.body = Json{{"error", "Tarrow Assistant needs the hosted service."}};
    // The fault stays in place for both backends below.
    standin.setFault(refused);

    make(BackendKind::embedded);
    qint64 start = clock.elapsedMs();
    try {
        ask("hey tarrow write a note");
        ADD_FAILURE() << "expected the assistant to be refused";
    } catch (const PipelineError& e) {
        EXPECT_EQ(e.title(), "Tarrow Assistant unavailable");
        EXPECT_EQ(e.description(), "Tarrow Assistant needs the hosted service.");
        EXPECT_TRUE(e.showToast());
    }
    EXPECT_EQ(requestCount("/llm/autopilot"), 1);
    // Under 2000 ms, because even the first retry wait would be 2 s.
    EXPECT_LT(clock.elapsedMs() - start, 2000) << "no wait for a retry";

    make(BackendKind::hosted);
    start = clock.elapsedMs();
    try {
        ask("hey tarrow write a note");
        ADD_FAILURE() << "expected the assistant to fail";
    } catch (const DomainError& e) {
        EXPECT_EQ(e.domain(), "AutoPilot.Cloudflare.API");
        EXPECT_EQ(e.code(), 0);
    }
    // requestCount is cumulative: 1 from the embedded call plus 3 hosted attempts.
    EXPECT_EQ(requestCount("/llm/autopilot"), 4) << "three attempts at a configured service";
    EXPECT_GE(clock.elapsedMs() - start, 6000) << "2 s and then 4 s between the attempts";
}
