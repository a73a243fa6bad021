#pragma once

#include "account/Cancellation.h"
#include "platform/foundation/Errors.h"
#include "platform/foundation/Json.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace tarrow {

struct AuthUser;
class CrashReporter;
class SessionManager;
class UrlOpener;

// JSON requests to the product web API and the language-model middleware. Only 2xx replies that
// decode into the envelope succeed; every failure is reported to the crash reporter (path, status
// and mapped error only) and thrown as a NetworkError.
//
// Also the account operations of the sign-in pages (AuthHelpersAccount.cpp); they run on the main
// thread and reach the backend through the session manager's client.
class AuthHelpers
{
public:
    // --- account operations ---
    // Auth sign-up, then the web-API registration; a failed registration shows a toast, deletes
    // the new auth user (only with its own session) and is thrown.
    static QCoro::Task<> signUpWithWebAPI(SessionManager& session, QString email, QString password,
                                          QString firstName, QString lastName);
    static QCoro::Task<> sendEmailOTP(SessionManager& session, QString email);
    static QCoro::Task<> signInWithGoogle(SessionManager& session, UrlOpener& browser);
    static QCoro::Task<> signInWithApple(SessionManager& session, UrlOpener& browser);
    static QCoro::Task<> signInWithSSO(SessionManager& session, UrlOpener& browser, QString connectionId);
    // A connection id (possibly empty) when the e-mail's organisation has single sign-on.
    static QCoro::Task<std::optional<QString>> checkSSOOrganization(SessionManager& session, QString email);
    // The browser's return: code exchange, registration, the referral code (3 tries), reload.
    // state: the one the return carries back (the attempt's own must match it).
    static QCoro::Task<> completeOAuthSignIn(SessionManager& session, std::optional<QString> code,
                                             std::optional<QString> referralCode,
                                             std::optional<QString> state = std::nullopt);
    // Never throws: failures become a toast (none for a duplicate registration).
    static QCoro::Task<> registerWithWebAPI(SessionManager& session, AuthUser user);
    static QCoro::Task<> applyReferralCode(SessionManager& session, QString code);
    // nullopt when no answer could be had.
    static QCoro::Task<std::optional<bool>> isEmailConfirmed(SessionManager& session);
    static QCoro::Task<> resetPassword(SessionManager& session, QString email);
    // Ends the app session and the analytics identity, then signs out this device.
    static QCoro::Task<> signOut(SessionManager& session);

    // First and last name from the auth user's metadata ("full_name", else "name").
    static std::pair<QString, QString> namesFromMetadata(const Json& metadata);
    static inline const QString resetPasswordRedirect = QStringLiteral("tarrow://reset-password");
    static inline const QString signInReturnPath = QStringLiteral("/success-open-app");

    // --- requests ---
    using Headers = QList<QPair<QString, QString>>;

    // post: POST when true, else GET. Envelope needs a static fromJson(const Json&) that throws on
    // a reply it cannot read. A cancelled token aborts the request (CancellationError). A failure is
    // reported to crashReporter before it is thrown.
    template <typename Envelope>
    static QCoro::Task<Envelope> makeRequest(CrashReporter& crashReporter, QUrl url, bool post,
                                             Headers headers, std::optional<Json> body,
                                             CancelToken cancel = {})
    {
        std::optional<Envelope> envelope;
        std::function<void(const Json&)> decode = [&envelope](const Json& reply) {
            envelope = Envelope::fromJson(reply);
        };
        co_await perform(crashReporter, std::move(url), post, std::move(headers), std::move(body), decode,
                         cancel);
        co_return std::move(*envelope);
    }

    // The mapping of a failed reply: 401/403 are authError, others serverError with the first
    // string under "error", "message" or "detail", else "Request failed".
    static NetworkError errorForReply(int status, const QByteArray& body);

    // Requests go through this manager (one per process, used on the main thread). A request with
    // no data moving for defaultTransferTimeoutMs fails as networkFailed.
    static constexpr int defaultTransferTimeoutMs = 60000;
    // Larger replies fail as decodingFailed.
    static constexpr qint64 maxReplyBytes = 8 * 1024 * 1024;
    static QNetworkAccessManager& network();

private:
    static QCoro::Task<> perform(CrashReporter& crashReporter, QUrl url, bool post, Headers headers,
                                 std::optional<Json> body, std::function<void(const Json&)> decode,
                                 CancelToken cancel = {});
};

} // namespace tarrow
