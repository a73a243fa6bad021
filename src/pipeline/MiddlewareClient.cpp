/*
 * Sends authenticated JSON requests to the middleware and styles transcripts through it. Each
 * request carries a bearer token from the session manager. An auth error clears the cached token
 * and tries once more with a fresh one. The styler picks its base URL by a feature flag. It
 * retries once on a lost connection unless cancelled.
 */
#include "pipeline/MiddlewareClient.h"

#include "account/AuthHelpers.h"
#include "account/SessionManager.h"
#include "platform/foundation/Logger.h"
#include "platform/telemetry/Analytics.h"

#include <QElapsedTimer>
#include <exception>

namespace tarrow {

// Joins without a double slash. For example, base path "/api/" and "/llm/normal" give
// "/api/llm/normal". Only one trailing slash is dropped, and an empty base path gives
// "/llm/normal".
QUrl appendPath(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString basePath = url.path();
    if (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

namespace {
// A missing token and a failing fetch both become a serverError. The description is empty when no
// token came back without an exception.
QCoro::Task<QString> tokenOrServerError(SessionManager& session)
{
    std::optional<QString> token;
    QString failure;
    try {
        token = co_await session.getJWT();
    } catch (const std::exception& e) {
        failure = describeError(e);
    }
    if (!token) throw NetworkError::serverError(failure);
    co_return *token;
}

QCoro::Task<CloudflareStandardResponse> sendOnce(CrashReporter& crashReporter, QUrl url, bool post,
                                                 QString token, Json body, CancelToken cancel)
{
    AuthHelpers::Headers headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}};
    std::optional<Json> payload = body;
    CloudflareStandardResponse reply = co_await AuthHelpers::makeRequest<CloudflareStandardResponse>(
        crashReporter, url, post, headers, payload, cancel);
    co_return reply;
}
} // namespace

// Only one retry, and only for authError; every other error is rethrown as it is. Errors of the
// second attempt, including another auth error, reach the caller.
QCoro::Task<CloudflareStandardResponse> OpenAIAutopilot::sendWithTokenRetry(SessionManager& session, QUrl url,
                                                                            bool post, Json body,
                                                                            CancelToken cancel)
{
    QString token = co_await tokenOrServerError(session);
    std::optional<NetworkError> authFailure;
    try {
        CloudflareStandardResponse reply =
            co_await sendOnce(session.crashReporter(), url, post, token, body, cancel);
        co_return reply;
    } catch (const NetworkError& e) {
        if (e.kind() != NetworkError::Kind::authError) throw;
        authFailure = e;
    }
    tlog(QStringLiteral("🔴 AUTH ERROR DETECTED: ") + authFailure->text());
    tlog(QStringLiteral("🔄 Clearing cached JWT and retrying with fresh token..."));
    // The cached token is cleared before a token is asked for again.
    session.clearJWTCache();
    std::optional<QString> fresh;
    QString failure;
    try {
        fresh = co_await session.getJWT();
    } catch (const std::exception& e) {
        failure = describeError(e);
    }
    if (!fresh) {
        tlog(QStringLiteral("❌ Failed to get fresh token after auth error"));
        throw NetworkError::serverError(failure);
    }
    tlog(QStringLiteral("♻️ Retrying request with fresh token..."));
    CloudflareStandardResponse reply =
        co_await sendOnce(session.crashReporter(), url, post, *fresh, body, cancel);
    co_return reply;
}

QUrl OpenpipeLatencyStyler::endpoint(const MiddlewareEndpoints& endpoints, const Analytics& analytics,
                                     bool isEmail)
{
    const QVariant flag = analytics.featureFlag(QStringLiteral("new-backend"));
    // The web API base is used only when the flag is the string "test"; any other value or type
    // picks the middleware base.
    const bool useWebApi = flag.typeId() == QMetaType::QString && flag.toString() == QLatin1String("test");
    const QUrl& base = useWebApi ? endpoints.webApiBase : endpoints.middlewareBase;
    return appendPath(base, isEmail ? QStringLiteral("/llm/email") : QStringLiteral("/llm/normal"));
}

QCoro::Task<QString> OpenpipeLatencyStyler::stylize(SessionManager& session, QUrl url, QString preparedText,
                                                    CancelToken cancel)
{
    QElapsedTimer made;
    made.start();
    tlog(QStringLiteral("Time to make stateless session: %1 ms").arg(double(made.nsecsElapsed()) / 1e6));
    Json body = Json::object();
    body["transcript"] = preparedText;
    bool connectionLost = false;
    try {
        CloudflareStandardResponse reply =
            co_await OpenAIAutopilot::sendWithTokenRetry(session, url, true, body, cancel);
        co_return reply.result;
    } catch (const NetworkError& e) {
        // Only a lost connection that was not cancelled is retried, once. A cancellation or any
        // other kind is rethrown.
        if (e.kind() != NetworkError::Kind::networkFailed || cancel.isCancelled()) throw;
        tlog(QStringLiteral("Erorr is: ") + e.localizedDescription());
        connectionLost = true;
    }
    // This point is reached only through the catch above, which sets the flag.
    Q_ASSERT(connectionLost);
    CloudflareStandardResponse reply =
        co_await OpenAIAutopilot::sendWithTokenRetry(session, url, true, body, cancel);
    co_return reply.result;
}

} // namespace tarrow
