// The usage statistics of SessionManager: words spoken and words per minute.
#include "account/ErrorText.h"
#include "account/RetryWithBackoff.h"
#include "account/SessionManager.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Logger.h"

#include <QPointer>
#include <cmath>

namespace tarrow {

namespace {
QString printedDouble(double value)
{
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return QString::number(value);
}

// The truncated value, or none when it is not finite or does not fit a signed 64-bit integer.
std::optional<qint64> truncatedSpeed(double value)
{
    if (!std::isfinite(value)) return std::nullopt;
    const double t = std::trunc(value);
    // 2^63 is exactly representable; anything at or above it (or below -2^63) does not fit.
    if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) return std::nullopt;
    return static_cast<qint64>(t);
}
} // namespace

QCoro::Task<> SessionManager::updateUserStats(qint64 wordCount, double wordsPerMinute)
{
    if (!m_currentUser) co_return;
    const UserModel user = *m_currentUser;
    const qint64 total = user.wordsSpoken + wordCount;
    std::vector<qint64> list = user.wordsPerMinuteArray.value_or(std::vector<qint64>());
    if (const auto speed = truncatedSpeed(wordsPerMinute))
        list.push_back(*speed);
    else
        tlog(QStringLiteral("Warning: Invalid wordsPerMinute value detected: ") +
             printedDouble(wordsPerMinute));

    // Shown at once, so the next dictation adds to these totals; two published assignments.
    std::optional<UserModel> next = m_currentUser;
    next->wordsSpoken = total;
    setCurrentUser(next);
    next->wordsPerMinuteArray = list;
    setCurrentUser(next);

    co_await writeStats(user.id, total, std::move(list));
}

QCoro::Task<> SessionManager::writeStats(QUuid userId, qint64 total, std::vector<qint64> list)
{
    // One write at a time, in call order: every write carries the totals of its moment, so a
    // lower total must never land after a higher one.
    QPointer<SessionManager> self(this);
    co_await m_statsTurns.take();
    Json body = Json::object();
    body["words_spoken"] = total;
    body["words_per_minute_array"] = list;
    const QString id = json::uuidString(userId);
    BackendClient& backend = m_backend;
    std::function<QCoro::Task<>()> write = [&backend, body, id]() -> QCoro::Task<> {
        BackendQuery query = backend.from(QStringLiteral("users"));
        query.update(body).eq(QStringLiteral("id"), id);
        const Json reply = co_await query.execute();
        if (!reply.is_array() || reply.empty()) throw RuntimeError(QStringLiteral("No row was updated."));
    };
    try {
        co_await retryWithBackoff<void>(3, 2.0, write, m_clock);
    } catch (...) {
        tlog(QStringLiteral("Failed to update user stats: ") + describeException(std::current_exception()));
    }
    if (!self) co_return;
    m_statsTurns.finish();
    Q_EMIT statsWritten();
}

} // namespace tarrow
