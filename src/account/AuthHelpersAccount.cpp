// The account operations of the sign-in pages.
#include "account/AuthError.h"
#include "account/AuthHelpers.h"
#include "account/ErrorText.h"
#include "account/RequestBodies.h"
#include "account/RetryWithBackoff.h"
#include "account/SessionManager.h"
#include "account/VercelRequests.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/ProductAddresses.h"
#include "platform/telemetry/Analytics.h"
#include "platform/workspace/UrlOpener.h"

namespace tarrow {

namespace {
// Builds the provider's sign-in address with the app's return page as the redirect and hands it to
// the browser. A browser that will not open is only logged, so the task still completes and the
// caller sees no error.
QCoro::Task<> openOAuth(BackendClient& backend, UrlOpener& browser, QString provider,
                        QList<QPair<QString, QString>> extraQuery)
{
    const QUrl redirect = ProductAddresses::current().page(AuthHelpers::signInReturnPath);
    const QUrl url = backend.signInWithOAuthUrl(provider, redirect, extraQuery);
    if (!browser.open(url)) tlog(QStringLiteral("Could not open the browser for sign-in"));
    co_return;
}

// Registers the user with the web API and logs its answer; throws its failure.
QCoro::Task<> registerUser(CrashReporter& crashReporter, QString userId, QString email, QString firstName,
                           QString lastName)
{
    VercelSignupRequest request;
    // Re-encodes the id through QUuid, so the request carries it in the form json::uuidString
    // writes.
    request.userID = json::uuidString(json::parseUuid(userId));
    request.email = email;
    request.firstName = firstName;
    request.lastName = lastName;
    request.signupPlatform = QStringLiteral("macOS");
    // Named, not temporaries in the co_await: GCC 12 destroys such temporaries twice.
    const QUrl target = VercelRequests::url(QStringLiteral("/auth/signup"));
    const AuthHelpers::Headers noHeaders;
    const std::optional<Json> body = request.toJson();
    // A non-2xx reply, or one VercelStandardResponse cannot read, throws here after being reported
    // to the crash reporter, so the log line below runs only on success.
    const VercelStandardResponse reply = co_await AuthHelpers::makeRequest<VercelStandardResponse>(
        crashReporter, target, true, noHeaders, body);
    tlog(QStringLiteral("Vercel response was: ") + reply.message);
}

// Text used to recognise a duplicate registration: the full backend description, plus the
// NetworkError's own text when the failure is one, so a code carried in either is found.
QString errorText(const std::exception_ptr& failure)
{
    QString text = fullErrorText(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const NetworkError& e) {
        text += QLatin1Char(' ') + e.text();
    } catch (...) {
    }
    return text;
}
} // namespace

std::pair<QString, QString> AuthHelpers::namesFromMetadata(const Json& metadata)
{
    // Non-object or empty metadata, no name key, or a name made only of spaces all give two empty
    // strings.
    if (!metadata.is_object() || metadata.empty()) return {};
    auto it = metadata.find("full_name");
    if (it == metadata.end()) it = metadata.find("name");
    if (it == metadata.end()) return {};
    // A string gives its content; anything else its JSON text.
    const QString value =
        it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
    // Splits on single spaces and drops empty pieces: "  A  B C " gives first "A" and last "B C".
    // A one-word name leaves the last name empty.
    QStringList pieces = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return {};
    const QString first = pieces.takeFirst();
    return {first, pieces.join(QLatin1Char(' '))};
}

QCoro::Task<> AuthHelpers::signUpWithWebAPI(SessionManager& session, QString email, QString password,
                                            QString firstName, QString lastName)
{
    BackendClient& backend = session.backend();
    Json metadata = Json::object();
    metadata["firstName"] = firstName;
    metadata["lastName"] = lastName;
    // The names from the form go into the auth metadata. The user comes from the returned session
    // when sign-up signed in, else from the bare user.
    const SignUpResult result = co_await backend.signUp(email, password, metadata);
    const AuthUser user = result.session ? result.session->user : result.user;

    // The failure is kept outside the catch because co_await is not allowed inside a handler, and
    // the cleanup below must suspend.
    std::exception_ptr failure;
    try {
        auto registration = registerUser(session.crashReporter(), user.id, email, firstName, lastName);
        co_await std::move(registration);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    session.showToast({QStringLiteral("Error while signing up. Please contact %1.")
                           .arg(ProductAddresses::current().supportEmail),
                       describeException(failure), ToastKind::error, 3.0});
    // Best effort, and only with the new user's own session: the client holds no admin key.
    const auto current = backend.currentSession();
    // Both ids go through parseUuid, so differently written forms of the same id still match. With
    // no session, or another user's session, the new account is left in place.
    if (current && json::parseUuid(current->user.id) == json::parseUuid(user.id)) {
        try {
            co_await backend.deleteUser(user.id);
        } catch (...) {
            tlog(QStringLiteral("Could not remove the new user after the failed registration"));
        }
    }
    // The registration failure is rethrown even when the deletion also failed.
    std::rethrow_exception(failure);
}

QCoro::Task<> AuthHelpers::registerWithWebAPI(SessionManager& session, AuthUser user)
{
    std::exception_ptr failure;
    try {
        // Thrown inside the try, so a missing or empty e-mail also ends as a toast instead of
        // escaping.
        if (!user.email || user.email->isEmpty()) throw RuntimeError(QStringLiteral("No valid email found."));
        const auto [firstName, lastName] = namesFromMetadata(user.userMetadata);
        auto registration = registerUser(session.crashReporter(), user.id, *user.email, firstName, lastName);
        co_await std::move(registration);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // "23505": the user is registered already.
    if (errorText(failure).contains(QLatin1String("23505"))) co_return;
    session.showToast(
        {QStringLiteral("Error signing up"), describeException(failure), ToastKind::error, 4.0});
}

QCoro::Task<> AuthHelpers::sendEmailOTP(SessionManager& session, QString email)
{
    const Json noMetadata = Json::object();
    co_await session.backend().signInWithOtp(email, true, noMetadata);
}

QCoro::Task<> AuthHelpers::signInWithGoogle(SessionManager& session, UrlOpener& browser)
{
    const QString provider = QStringLiteral("google");
    const QList<QPair<QString, QString>> noExtra;
    co_await openOAuth(session.backend(), browser, provider, noExtra);
}

QCoro::Task<> AuthHelpers::signInWithApple(SessionManager& session, UrlOpener& browser)
{
    const QString provider = QStringLiteral("apple");
    const QList<QPair<QString, QString>> noExtra;
    co_await openOAuth(session.backend(), browser, provider, noExtra);
}

QCoro::Task<> AuthHelpers::signInWithSSO(SessionManager& session, UrlOpener& browser, QString connectionId)
{
    // The connection id, even when empty, is sent as the "connection" query parameter.
    const QList<QPair<QString, QString>> extra{{QStringLiteral("connection"), connectionId}};
    const QString provider = QStringLiteral("workos");
    co_await openOAuth(session.backend(), browser, provider, extra);
}

QCoro::Task<std::optional<QString>> AuthHelpers::checkSSOOrganization(SessionManager& session, QString email)
{
    Json params = Json::object();
    params["email"] = email;
    const QString procedure = QStringLiteral("check_workos_organization");
    const Json reply = co_await session.backend().rpc(procedure, params);
    // Anything but an object, or a "valid" that is missing, not a boolean or false, means no
    // single sign-on.
    if (!reply.is_object()) co_return std::nullopt;
    const auto valid = reply.find("valid");
    if (valid == reply.end() || !valid->is_boolean() || !valid->get<bool>()) co_return std::nullopt;
    // A valid organisation without a connectionId string still answers with a value (the empty
    // string), so callers can tell it apart from nullopt.
    co_return json::stringAt(reply, "connectionId").value_or(QString());
}

QCoro::Task<> AuthHelpers::completeOAuthSignIn(SessionManager& session, std::optional<QString> code,
                                               std::optional<QString> referralCode,
                                               std::optional<QString> state)
{
    // This check comes before any network call, so an absent or empty code never reaches the
    // exchange.
    if (!code || code->isEmpty()) throw AuthError(AuthError::Case::invalidCodeReceived);
    BackendClient& backend = session.backend();
    // An absent state is passed on as an empty string.
    const QString returnedState = state.value_or(QString());
    const AuthSession signedIn = co_await backend.exchangeCodeForSession(*code, returnedState);
    // registerWithWebAPI swallows its own failures, so a failed registration does not stop the
    // sign-in.
    co_await registerWithWebAPI(session, signedIn.user);
    // An empty "ref" is no referral code.
    if (!referralCode || referralCode->isEmpty()) co_return;
    const QString referral = *referralCode;
    // session is captured by reference and must outlive the retries; the code is copied, so every
    // attempt uses the same value.
    std::function<QCoro::Task<>()> apply = [&session, referral] {
        return applyReferralCode(session, referral);
    };
    // Three attempts with a factor of 2.0 on the session's clock. If the retries end in a throw,
    // the reload below is skipped.
    co_await retryWithBackoff<void>(3, 2.0, apply, session.clock());
    // Reads the current session again and fetches that user's record through the session manager.
    const AuthSession current = co_await backend.session();
    co_await session.fetchUser(json::parseUuid(current.user.id));
}

QCoro::Task<> AuthHelpers::applyReferralCode(SessionManager& session, QString code)
{
    BackendClient& backend = session.backend();
    Json params = Json::object();
    params["referral_code_input"] = code;
    const QString procedure = QStringLiteral("get_user_id_by_referral_code");
    const Json reply = co_await backend.rpc(procedure, params);
    // A null reply means no user holds this referral code.
    if (reply.is_null()) throw AuthError(AuthError::Case::userNotFound);
    // A non-string reply, or a string that does not parse, gives a null QUuid and fails below.
    const QUuid referrer =
        reply.is_string() ? json::parseUuid(QString::fromStdString(reply.get<std::string>())) : QUuid();
    if (referrer.isNull())
        throw RuntimeError(QStringLiteral("The referral lookup did not answer with a user id."));
    const AuthSession current = co_await backend.session();
    Json values = Json::object();
    values["referrer_id"] = json::uuidString(referrer);
    BackendQuery query = backend.from(QStringLiteral("users"));
    // Sets referrer_id only on the row whose id is the signed-in user's.
    query.update(values).eq(QStringLiteral("id"), json::uuidString(json::parseUuid(current.user.id)));
    const Json updated = co_await query.execute();
    // The row comes back when it changed; none means the write did not take.
    if (!updated.is_array() || updated.empty()) throw RuntimeError(QStringLiteral("No row was updated."));
}

QCoro::Task<std::optional<bool>> AuthHelpers::isEmailConfirmed(SessionManager& session)
{
    BackendClient& backend = session.backend();
    std::optional<bool> answer;
    try {
        const AuthSession stored = co_await backend.session();
        // Refreshes with the stored refresh token, so the confirmation state is read from a new
        // session rather than the cached one.
        co_await backend.refreshSession(stored.refreshToken);
        const AuthSession fresh = co_await backend.session();
        answer = fresh.user.isEmailConfirmed();
    } catch (...) {
        // Any failure in the three steps gives nullopt rather than a false answer.
        answer.reset();
    }
    co_return answer;
}

QCoro::Task<> AuthHelpers::resetPassword(SessionManager& session, QString email)
{
    const QUrl redirect(resetPasswordRedirect);
    co_await session.backend().resetPasswordForEmail(email, redirect);
}

QCoro::Task<> AuthHelpers::signOut(SessionManager& session)
{
    BackendClient& backend = session.backend();
    // The app session ends first, then analytics forgets the identity, and only then is this
    // device signed out with local scope.
    co_await session.endSession();
    session.analytics().reset();
    const QString scope = QStringLiteral("local");
    co_await backend.signOut(scope);
}

} // namespace tarrow
