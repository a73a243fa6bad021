// The user record of SessionManager: fetch, referrer, analytics identity, single-column writes.
#include "account/BackendRows.h"
#include "account/DoubleText.h"
#include "account/ErrorText.h"
#include "account/SessionManager.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Logger.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"

#include <QPointer>

namespace tarrow {

namespace {
// Renders an optional string for the log as Optional("text"), or as nil when it is empty.
QString optionalDebug(const std::optional<QString>& value)
{
    return value ? QStringLiteral("Optional(\"%1\")").arg(*value) : QStringLiteral("nil");
}
} // namespace

// Turns each of the four FieldValue alternatives into the text used in log and error messages.
// Doubles go through doubleText and bools become "true" or "false".
QString SessionManager::fieldValueText(const FieldValue& value)
{
    struct Printer
    {
        QString operator()(const QString& v) const { return v; }
        QString operator()(bool v) const { return v ? QStringLiteral("true") : QStringLiteral("false"); }
        QString operator()(qint64 v) const { return QString::number(v); }
        QString operator()(double v) const { return doubleText(v); }
    };
    return std::visit(Printer{}, value);
}

// Loads the user row by id with retries and publishes it as the current user. It then fetches the
// referrer if one is set, checks team membership, and identifies the user with analytics. The
// account epoch is captured at the start and compared after each await, so a result that arrives
// after the account changed, or after this manager was destroyed, is dropped. A failed fetch is
// only logged and nothing is thrown to the caller.
QCoro::Task<> SessionManager::fetchUser(QUuid userId)
{
    QPointer<SessionManager> self(this);
    const quint64 epoch = m_accountEpoch;
    const QString id = json::uuidString(userId);
    tlog(QStringLiteral("User id is in pulluser info: ") + id);
    BackendClient& backend = m_backend;
    std::vector<UserModel> users;
    try {
        // The query is built by a function so that each retry gets a fresh query object. The
        // function captures the backend and the id, not this.
        std::function<BackendQuery()> query = [&backend, id] {
            BackendQuery q = backend.from(QStringLiteral("users"));
            q.select(QStringLiteral("*")).eq(QStringLiteral("id"), id).limit(1);
            return q;
        };
        users = co_await retriedRows<UserModel>(query, m_clock);
    } catch (...) {
        tlog(QStringLiteral("Failed to fetch user info: ") + describeException(std::current_exception()));
        co_return;
    }
    // Stops if the manager is gone or the account changed while the fetch was suspended.
    if (!self || m_accountEpoch != epoch) co_return;
    // An empty result leaves the current user untouched.
    if (users.empty()) {
        tlog(QStringLiteral("No user found with ID: ") + id);
        co_return;
    }
    const UserModel user = users.front();
    // Published before the referrer and team steps, so the team check sees this user.
    setCurrentUser(user);
    tlog(QStringLiteral("Successfully fetched user info for ") +
         user.email.value_or(QStringLiteral("unknown email")));
    if (user.referrerId) {
        co_await fetchReferringUser(*user.referrerId);
        if (!self || m_accountEpoch != epoch) co_return;
    }
    co_await checkTeamMembership();
    if (!self || m_accountEpoch != epoch) co_return;
    identifyUser(user);
}

// Sends the user's id and profile fields to analytics, aliases the email, and tags crash reports
// with the id and email. A missing email becomes an empty string in both the properties and the
// alias. A missing onboarding source is sent as the text "nil".
void SessionManager::identifyUser(const UserModel& user)
{
    const QString email = user.email.value_or(QString());
    tlog(QStringLiteral("Identifying user with analytics: ") + email);
    const QVariantMap properties{
        {QStringLiteral("email"), email},
        {QStringLiteral("firstName"), user.firstName},
        {QStringLiteral("lastName"), user.lastName},
        {QStringLiteral("onboardingSource"), user.onboardingSource.value_or(QStringLiteral("nil"))},
    };
    m_analytics.identify(json::uuidString(user.id), properties);
    tlog(QStringLiteral("User onboarding source is: ") + optionalDebug(user.onboardingSource));
    m_analytics.alias(email);
    m_crashReporter.setUser(json::uuidString(user.id), user.email);
}

// Asks the backend function "get-user-by-id" for the referrer and stores the parsed record.
// Failures of the call or of the parsing are logged and swallowed. A result that belongs to an
// earlier account epoch, or that arrives after the manager was destroyed, is dropped.
QCoro::Task<> SessionManager::fetchReferringUser(QUuid referrerId)
{
    QPointer<SessionManager> self(this);
    const quint64 epoch = m_accountEpoch;
    const QString id = json::uuidString(referrerId);
    tlog(QStringLiteral("Referrer ID: ") + id);
    BackendClient& backend = m_backend;
    std::optional<MinimalUserModel> referrer;
    try {
        Json body = Json::object();
        body["userId"] = id;
        const QString function = QStringLiteral("get-user-by-id");
        const Json reply = co_await backend.invokeFunction(function, body);
        referrer = MinimalUserModel::fromJson(reply);
    } catch (...) {
        tlog(QStringLiteral("Failed to fetch referrer info: ") + describeException(std::current_exception()) +
             QStringLiteral(" (Referrer ID was included, but could not be found)."));
        co_return;
    }
    if (!self || m_accountEpoch != epoch) co_return;
    // referrer is always set at this point, because this line is reached only when the try block
    // completed.
    tlog(QStringLiteral("Referrer response: ") + QString::fromUtf8(json::encode(referrer->toJson())));
    setReferringUser(referrer);
    tlog(QStringLiteral("Successfully fetched referrer info: Referrer email was ") +
         referrer->email.value_or(QStringLiteral("N/A")));
}

// Writes one column of the current user's row through retryWithBackoff with 3 and 2.0. If there is
// no current user, it throws RuntimeError before any attempt. When every attempt fails, it throws
// RuntimeError naming the column, user, value and cause. Both errors are also sent to the crash
// reporter. On success the local copy is updated only while the same user is still current.
QCoro::Task<> SessionManager::updateUserField(QString column, FieldValue value)
{
    QPointer<SessionManager> self(this);
    if (!m_currentUser) {
        const QString message = QStringLiteral("No current user found when updating ") + column;
        tlog(message);
        m_crashReporter.captureMessage(message);
        throw RuntimeError(message);
    }
    // The id is captured before any await, so both the write and the local mirror refer to the
    // user who was current at call time.
    const QUuid userId = m_currentUser->id;
    const QString id = json::uuidString(userId);
    const QString valueText = fieldValueText(value);
    tlog(QStringLiteral("Attempting to update %1 to '%2' for user %3").arg(column, valueText, id));

    Json body = Json::object();
    // The body is a one-key object. For example, column "onboarding_source" with value "ads" gives
    // {"onboarding_source":"ads"}.
    std::visit([&body, &column](const auto& v) { body[column.toStdString()] = v; }, value);
    BackendClient& backend = m_backend;
    // body, id and column are captured by value, so each retry can run the lambda again after this
    // frame has suspended.
    std::function<QCoro::Task<>()> write = [&backend, body, id, column]() -> QCoro::Task<> {
        BackendQuery query = backend.from(QStringLiteral("users"));
        query.update(body).eq(QStringLiteral("id"), id);
        const Json reply = co_await query.execute();
        // The updated rows come back; none means the row was not ours or is gone.
        if (!reply.is_array() || reply.empty()) throw RuntimeError(QStringLiteral("No row was updated."));
        tlog(QStringLiteral("Database update response for %1: %2")
                 .arg(column, QString::fromUtf8(json::encode(reply))));
    };
    std::exception_ptr failure;
    try {
        co_await retryWithBackoff<void>(3, 2.0, write, m_clock);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString message =
            QStringLiteral("Failed to update %1 in Supabase. User: %2, Value: %3, Error: %4")
                .arg(column, id, valueText, describeException(failure));
        tlog(message);
        m_crashReporter.captureMessage(message);
        throw RuntimeError(message);
    }
    tlog(QStringLiteral("Successfully updated %1 to '%2' for user %3").arg(column, valueText, id));
    // Mirrored only into the record of the user written to.
    if (self && m_currentUser && m_currentUser->id == userId) updateLocalUserField(column, value);
}

// Mirrors a successful write into the current user for the three onboarding columns only; any
// other column returns without a change. A value that is not a string sets the field to nullopt.
// With no current user, setCurrentUser is still called, with nullopt.
void SessionManager::updateLocalUserField(const QString& column, const FieldValue& value)
{
    std::optional<QString> UserModel::*field = nullptr;
    if (column == QLatin1String("onboarding_source"))
        field = &UserModel::onboardingSource;
    else if (column == QLatin1String("onboarding_use_case"))
        field = &UserModel::onboardingUseCase;
    else if (column == QLatin1String("onboarding_privacy_mode"))
        field = &UserModel::onboardingPrivacyMode;
    else
        return;
    // The record is copied, changed and republished through setCurrentUser rather than edited in
    // place.
    std::optional<UserModel> user = m_currentUser;
    if (user) {
        const QString* text = std::get_if<QString>(&value);
        (*user).*field = text ? std::optional<QString>(*text) : std::nullopt;
    }
    setCurrentUser(std::move(user));
}

} // namespace tarrow
