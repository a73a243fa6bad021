#pragma once

#include "account/Cancellation.h"
#include "account/RequestBodies.h"
#include "platform/foundation/Json.h"

#include <QCoroTask>
#include <QUrl>

namespace tarrow {

class Analytics;
class SessionManager;

// Where the language-model requests go; both come from the backend configuration.
struct MiddlewareEndpoints
{
    QUrl middlewareBase; // "/llm/..." hangs off it
    QUrl webApiBase;     // ends in "/api/v1"; used when the "new-backend" flag is "test"
};

// The authenticated middleware request shared by the styler and the assistant: a JSON POST with
// the user's access token that, after one authorization failure, clears the cached token, fetches
// it again and sends once more.
class OpenAIAutopilot
{
public:
    // A cancelled token aborts the request in flight (CancellationError).
    static QCoro::Task<CloudflareStandardResponse>
    sendWithTokenRetry(SessionManager& session, QUrl url, bool post, Json body, CancelToken cancel = {});
};

// The styler: the prepared text to "/llm/email" or "/llm/normal", the reply's "result" unchanged.
class OpenpipeLatencyStyler
{
public:
    // The base the feature flag picks, with the path for the application kind.
    static QUrl endpoint(const MiddlewareEndpoints& endpoints, const Analytics& analytics, bool isEmail);
    // A lost connection is sent once more; every other failure is thrown unchanged.
    static QCoro::Task<QString> stylize(SessionManager& session, QUrl url, QString preparedText,
                                        CancelToken cancel = {});
};

// Appends path to the URL's own path.
QUrl appendPath(const QUrl& base, const QString& path);

} // namespace tarrow
