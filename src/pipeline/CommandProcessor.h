#pragma once

#include "account/ToastFunction.h"
#include "models/AppInfo.h"
#include "pipeline/BackendKind.h"
#include "platform/foundation/Errors.h"
#include "platform/foundation/Json.h"

#include <QCoroTask>
#include <QUrl>
#include <optional>

namespace tarrow {

class Clock;
class SessionManager;
class UserModel;
class UserPreferences;

// The answer of one assistant request: the body sent (as JSON text) and the trimmed reply.
struct LLMResult
{
    QString input;
    QString output;
};

// Hands a voice command to the assistant ("/llm/autopilot") with the window title, the screen text,
// the selection and a description of the user, when the assistant switch is on.
class CommandProcessor
{
public:
    CommandProcessor(UserPreferences& preferences, SessionManager& session, Clock& clock,
                     QUrl assistantEndpoint, ToastFunction toast, BackendKind backend);

    // Switch off: an info toast and {transcript, ""} without a request. Switch on: a success toast
    // and up to three attempts (2 s, then 4 s apart); the last failure is thrown (the embedded
    // backend's refusal for good at once).
    QCoro::Task<LLMResult> process(QString transcript, std::optional<QString> screenText,
                                   std::optional<AppInfo> context, QString selectedText);

    static QString userContext(const std::optional<UserModel>& user);
    // One request; NetworkError becomes "AutoPilot.Cloudflare.API" 0, anything else
    // "AutoPilot.Cloudflare.Request" 6. The embedded backend has no assistant at all and answers
    // kNotServed with its reason: from it, a PipelineError with that reason, which process() does
    // not retry. From a hosted service a 501 is a failure like any other.
    static constexpr int kNotServed = 501;
    static QCoro::Task<LLMResult> requestAutopilot(SessionManager& session, QUrl endpoint, Json body,
                                                   BackendKind backend);

private:
    UserPreferences& m_preferences;
    SessionManager& m_session;
    Clock& m_clock;
    QUrl m_endpoint;
    ToastFunction m_toast;
    BackendKind m_backend;
};

} // namespace tarrow
