/*
 * Sends one HTTP call and turns a refused reply into a BackendError. send() returns any reply that
 * carries a status and leaves the 2xx check to callers; transport failures throw instead. For a
 * non-2xx reply, mapError() takes a short code from the JSON body, picks a fixed message for that
 * code or else one for the status, and builds the error from those alone.
 */
#include "platform/backend/internal/HttpCall.h"

#include "platform/foundation/Json.h"

#include <QCoroNetworkReply>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>

namespace tarrow::backend {

QCoro::Task<HttpResult> send(QNetworkAccessManager& nam, HttpCall call)
{
    QNetworkRequest request(call.url);
    for (const auto& [name, value] : call.headers)
        request.setRawHeader(name, value);
    request.setTransferTimeout(call.timeoutMs);
    // Redirects are not followed: a 3xx comes back as an ordinary HttpResult with its status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nam.sendCustomRequest(request, call.verb, call.body);
    // The reply can be destroyed while the coroutine waits; the guard detects that before the
    // pointer is used again.
    QPointer<QNetworkReply> guard(reply);
    co_await reply;
    if (!guard) throw BackendError::network(call.path);
    // From here every exit, returning or throwing, schedules the reply for deletion through
    // deleteLater.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(
        reply, [](QNetworkReply* r) { r->deleteLater(); });

    // A timeout or an aborted request is reported as a timeout, before the broader transport check
    // below.
    const auto error = reply->error();
    // Codes below 100 are transport failures: refused, dropped mid-reply, timed out, aborted.
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
        throw BackendError::timeout(call.path);
    // HTTP refusals such as 404 map to codes of 100 and above, so they fall through to the status
    // check instead of counting as network failures.
    if (error != QNetworkReply::NoError && int(error) < 100) throw BackendError::network(call.path);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status there is no HTTP reply to hand back, so this also counts as a network
    // failure.
    if (!status.isValid()) throw BackendError::network(call.path);
    // Any status, 2xx or not, is returned with the full body.
    co_return HttpResult{status.toInt(), reply->readAll()};
}

namespace {

QString fixedMessage(const QString& code)
{
    // Built once on first use; an unlisted code gives an empty string from value(), which mapError
    // reads as no fixed message.
    static const QHash<QString, QString> messages = {
        {QStringLiteral("invalid_grant"), QStringLiteral("Invalid login credentials")},
        {QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials")},
        {QStringLiteral("email_not_confirmed"), QStringLiteral("Email not confirmed")},
        {QStringLiteral("user_already_exists"), QStringLiteral("User already registered")},
        {QStringLiteral("email_exists"), QStringLiteral("User already registered")},
        {QStringLiteral("weak_password"), QStringLiteral("Password should be at least 6 characters.")},
        {QStringLiteral("validation_failed"), QStringLiteral("Invalid request.")},
        {QStringLiteral("otp_expired"), QStringLiteral("Token has expired or is invalid")},
        {QStringLiteral("refresh_token_not_found"), QStringLiteral("Invalid Refresh Token")},
        {QStringLiteral("refresh_token_already_used"), QStringLiteral("Invalid Refresh Token")},
        {QStringLiteral("session_not_found"), QStringLiteral("Session not found")},
        {QStringLiteral("user_not_found"), QStringLiteral("User not found")},
        {QStringLiteral("bad_code_verifier"), QStringLiteral("The sign-in link is invalid or has expired.")},
        {QStringLiteral("flow_state_not_found"),
         QStringLiteral("The sign-in link is invalid or has expired.")},
        {QStringLiteral("over_email_send_rate_limit"), QStringLiteral("Email rate limit exceeded")},
        // The offline backend's refusals of what only the hosted service can do.
        {QStringLiteral("email_provider_disabled"),
         QStringLiteral(
             "Tarrow is running offline and sends no e-mail: codes, sign-in links and password "
             "resets need the hosted service. Log in with your password, or create a new account.")},
        {QStringLiteral("hosted_service_required"),
         QStringLiteral("This needs the hosted service: Tarrow is running offline.")},
        {QStringLiteral("over_request_rate_limit"), QStringLiteral("Request rate limit reached")},
        // The offline backend could not write its data file.
        {QStringLiteral("offline_storage_failed"),
         QStringLiteral("Tarrow could not save its offline data: the disk may be full. Free some space, then "
                        "try again.")},
        {QStringLiteral("bad_jwt"), QStringLiteral("The access token is invalid or has expired.")},
        {QStringLiteral("not_admin"), QStringLiteral("User not allowed")},
        {QStringLiteral("PGRST301"), QStringLiteral("The access token is invalid or has expired.")},
        {QStringLiteral("PGRST116"), QStringLiteral("Expected exactly one row.")},
        {QStringLiteral("PGRST204"), QStringLiteral("Unknown column.")},
        {QStringLiteral("42501"), QStringLiteral("Permission denied.")},
        {QStringLiteral("42P01"), QStringLiteral("Unknown table.")},
        {QStringLiteral("23505"), QStringLiteral("Duplicate key value (23505).")},
    };
    return messages.value(code);
}

QString statusMessage(int status)
{
    // Used only when the body gave no code with a fixed message; e.g. 502 gives "Server error."
    // and 418 "Request failed.".
    switch (status) {
    case 400:
        return QStringLiteral("Bad request.");
    case 401:
        return QStringLiteral("Unauthorized.");
    case 403:
        return QStringLiteral("Forbidden.");
    case 404:
        return QStringLiteral("Not found.");
    case 406:
        return QStringLiteral("Not acceptable.");
    case 409:
        return QStringLiteral("Conflict.");
    case 422:
        return QStringLiteral("The request could not be processed.");
    case 429:
        return QStringLiteral("Too many requests.");
    default:
        return status >= 500 ? QStringLiteral("Server error.") : QStringLiteral("Request failed.");
    }
}

// Only a short token of safe characters is taken from the body; free text never is.
QString serverCode(const QByteArray& body)
{
    // 1 to 48 letters, digits or underscores, anchored at both ends, so a value with spaces or
    // punctuation is skipped.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_]{1,48}$"));
    const auto parsed = json::tryDecode(body);
    // A body that is not JSON, or is JSON but not an object, yields no code.
    if (!parsed || !parsed->is_object()) return {};
    // Keys are tried in this order and the first string that passes the pattern wins; a failing
    // value does not stop the search. E.g. {"code":"PGRST116","message":"..."} gives PGRST116, and
    // the message is never read.
    for (const char* key : {"error_code", "code", "error"}) {
        auto value = json::stringAt(*parsed, key);
        if (!value || !safe.match(*value).hasMatch()) continue;
        // Older auth servers name an unconfirmed address only in the description of a refused
        // grant; it is compared, never kept.
        if (*value == QLatin1String("invalid_grant") &&
            json::stringAt(*parsed, "error_description") == QStringLiteral("Email not confirmed"))
            return QStringLiteral("email_not_confirmed");
        return *value;
    }
    return {};
}

} // namespace

BackendError mapError(const QString& path, int status, const QByteArray& body)
{
    // E.g. 404 with an empty body: no code, so the code becomes "http404" and the message "Not
    // found.". A 409 with an unlisted code keeps that code but gets "Conflict.".
    const QString code = serverCode(body);
    QString message = fixedMessage(code);
    if (message.isEmpty()) message = statusMessage(status);
    return BackendError(path, status, code.isEmpty() ? QStringLiteral("http%1").arg(status) : code, message);
}

} // namespace tarrow::backend
