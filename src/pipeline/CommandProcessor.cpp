/*
 * Runs the assistant for a spoken command. process checks that the feature is enabled and shows
 * toasts. It then hands retryWithBackoff an attempt that builds the request from the transcript,
 * window title, screen text, selected text and user details. requestAutopilot sends that request
 * and turns failures into errors: an embedded backend's not-served reply becomes a PipelineError,
 * and anything else becomes a DomainError. A PipelineError is stored in a shared slot instead of
 * escaping the attempt, and process throws it once retryWithBackoff returns.
 */
#include "pipeline/CommandProcessor.h"

#include "account/RequestBodies.h"
#include "account/RetryWithBackoff.h"
#include "account/SessionManager.h"
#include "pipeline/MiddlewareClient.h"
#include "pipeline/PipelineError.h"
#include "platform/foundation/MainThread.h"
#include "preferences/UserPreferences.h"

namespace tarrow {

CommandProcessor::CommandProcessor(UserPreferences& preferences, SessionManager& session, Clock& clock,
                                   QUrl assistantEndpoint, ToastFunction toast, BackendKind backend)
    : m_preferences(preferences), m_session(session), m_clock(clock),
      m_endpoint(std::move(assistantEndpoint)), m_toast(std::move(toast)), m_backend(backend)
{
}

QString CommandProcessor::userContext(const std::optional<UserModel>& user)
{
    // No user gives "No user logged in", and each missing optional field reads "Not provided".
    if (!user) return QStringLiteral("No user logged in");
    const auto orNone = [](const std::optional<QString>& v) {
        return v ? *v : QStringLiteral("Not provided");
    };
    return QStringLiteral("User: ") + user->firstName + QLatin1Char(' ') + user->lastName +
           QStringLiteral("\nEmail: ") + orNone(user->email) + QStringLiteral("\nRole: ") +
           orNone(user->role) + QStringLiteral("\nCompany: ") + orNone(user->company) +
           QStringLiteral("\nReferral Code: ") + orNone(user->referralCode);
}

QCoro::Task<LLMResult> CommandProcessor::requestAutopilot(SessionManager& session, QUrl endpoint, Json body,
                                                          BackendKind backend)
{
    // Failures are recorded here and thrown after the try, so the embedded refusal and the other
    // errors leave as different types.
    std::optional<CloudflareStandardResponse> reply;
    std::optional<DomainError> failure;
    std::optional<QString> unavailable;
    try {
        reply = co_await OpenAIAutopilot::sendWithTokenRetry(session, endpoint, true, body);
    } catch (const NetworkError& e) {
        // Only the embedded backend turns the kNotServed status into a refusal; the same status
        // from a hosted backend is a DomainError with code 0.
        if (backend == BackendKind::embedded && e.kind() == NetworkError::Kind::serverError &&
            e.status() == kNotServed)
            unavailable = e.text();
        else
            failure.emplace(QStringLiteral("AutoPilot.Cloudflare.API"), 0,
                            QStringLiteral("Cloudflare Autopilot request failed: ") +
                                e.localizedDescription());
    } catch (const std::exception& e) {
        // Any other exception, including a failure to decode the reply, gets code 6.
        failure.emplace(QStringLiteral("AutoPilot.Cloudflare.Request"), 6,
                        QStringLiteral("Failed to process Cloudflare Autopilot request: ") +
                            describeError(e));
    }
    if (unavailable) throw PipelineError(QStringLiteral("Tarrow Assistant unavailable"), *unavailable);
    if (failure) throw *failure;
    LLMResult result;
    // The input is the encoded request body, and the output is the trimmed reply text.
    result.input = QString::fromUtf8(json::encode(body));
    result.output = reply->result.trimmed();
    co_return result;
}

QCoro::Task<LLMResult> CommandProcessor::process(QString transcript, std::optional<QString> screenText,
                                                 std::optional<AppInfo> context, QString selectedText)
{
    // With the setting off, no request is made: the transcript comes back as input with an empty
    // output. This toast is called directly, unlike the success toast.
    if (!m_preferences.preferences().ocrEnabled) {
        ToastRequest toast{QStringLiteral("Enable Tarrow Assistant"),
                           QStringLiteral("To use 'Hey Tarrow', enable it in the settings tab in the app."),
                           ToastKind::info, 7.0};
        if (m_toast) m_toast(toast);
        co_return LLMResult{transcript, QString()};
    }
    if (m_toast) {
        ToastRequest toast{QStringLiteral("Tarrow Assistant"), QStringLiteral("Successfully triggered!"),
                           ToastKind::success, 2.0};
        // Captures copies of the function and the request, so the main-thread call does not read
        // this object.
        runOnMain([t = m_toast, toast] { t(toast); });
    }
    // The attempt captures session by reference, so the session must outlive the retries; the
    // endpoint and backend are copied.
    SessionManager& session = m_session;
    const QUrl endpoint = m_endpoint;
    // The embedded backend, which has no assistant, says so once and for all: no further attempt,
    // and its reason ends the call.
    auto refusal = std::make_shared<std::optional<PipelineError>>();
    const BackendKind backend = m_backend;
    std::function<QCoro::Task<LLMResult>()> attempt = [&session, endpoint, backend, transcript, screenText,
                                                       context, selectedText,
                                                       refusal]() -> QCoro::Task<LLMResult> {
        CloudflareOpenAIRequestBody body;
        body.transcript = transcript;
        body.windowContext = context && context->windowTitle ? *context->windowTitle : QString();
        body.ocrText = screenText.value_or(QString());
        // Read at each attempt: a user record that arrives meanwhile is used by the later ones.
        body.sessionContext = userContext(session.currentUser());
        body.selectedText = selectedText;
        Json payload = body.toJson();
        // A caught PipelineError makes the attempt end normally with an empty result, so
        // retryWithBackoff never sees the refusal as an error. Other errors still leave the
        // attempt.
        try {
            LLMResult result = co_await requestAutopilot(session, endpoint, payload, backend);
            co_return result;
        } catch (const PipelineError& e) {
            *refusal = e;
        }
        co_return LLMResult{};
    };
    LLMResult result = co_await retryWithBackoff<LLMResult>(3, 2.0, attempt, m_clock);
    // A refusal from any attempt replaces the returned result.
    if (*refusal) throw **refusal;
    co_return result;
}

} // namespace tarrow
