/*
 * Keeps a queue, keyed by column, of single-column user writes that failed, and retries them
 * through SessionManager::updateUserField. queueUpload stores the newest value with a fresh
 * generation number and the current user's id, resets the retry count, and starts the loop if none
 * is running. The loop sleeps retryIntervalMs and then processes a snapshot of the queue, until
 * the queue is empty or the token is cancelled. An entry leaves the queue on success, on reaching
 * maxRetries, or when the signed-in user has changed.
 */
#include "account/UploadRetryManager.h"

#include "account/ErrorText.h"
#include "account/SessionManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Errors.h"
#include "platform/foundation/Logger.h"

#include <QPointer>

namespace tarrow {

UploadRetryManager::UploadRetryManager(SessionManager& session, Clock& clock, QObject* parent)
    : QObject(parent), m_session(session), m_clock(clock)
{
}

UploadRetryManager::~UploadRetryManager()
{
    // Cancels a loop that is still suspended; the loop checks self after waking and returns.
    m_retryTask.cancel();
}

int UploadRetryManager::retryCount(const QString& column) const
{
    auto it = m_retryCount.find(column);
    return it == m_retryCount.end() ? 0 : it->second;
}

void UploadRetryManager::queueUpload(const QString& column, const QVariant& value)
{
    const auto& user = m_session.currentUser();
    // Queuing a column again replaces its value and generation, so an attempt in flight for the
    // older value will not remove the newer one.
    m_pendingUploads[column] =
        Pending{value, ++m_nextGeneration, user ? std::optional<QUuid>(user->id) : std::nullopt};
    m_retryCount[column] = 0;
    tlog(QStringLiteral("Queued upload retry for %1 (max retries: %2)").arg(column).arg(maxRetries));
    startRetryTaskIfNeeded();
}

void UploadRetryManager::startRetryTaskIfNeeded()
{
    // Allows at most one loop; a new token is created only when none is running.
    if (isRetryTaskRunning()) return;
    m_retryTask = CancelToken::create();
    [[maybe_unused]] auto loop = runLoop(m_retryTask);
}

void UploadRetryManager::cancel()
{
    m_retryTask.cancel();
}

QCoro::Task<> UploadRetryManager::runLoop(CancelToken token)
{
    QPointer<UploadRetryManager> self(this);
    // The empty test and the end of the loop happen in one step of the main thread, so an entry
    // queued at any moment either finds this loop running or starts a new one.
    while (!token.isCancelled() && !m_pendingUploads.empty()) {
        try {
            co_await sleepUnlessCancelled(m_clock, retryIntervalMs, token);
        } catch (...) {
            // A cancelled sleep ends like a finished one; the test below decides.
        }
        if (!self) co_return;
        if (token.isCancelled()) break;
        co_await processPendingUploads();
        if (!self) co_return;
    }
    // Resets m_retryTask only if it still belongs to this loop, so a loop started after a cancel
    // keeps its own token.
    if (m_retryTask.state() == token.state()) m_retryTask = CancelToken();
}

QCoro::Task<> UploadRetryManager::processPendingUploads()
{
    QPointer<UploadRetryManager> self(this);
    const CancelToken token = m_retryTask;
    // Iterates over a copy, because the map can change while attempts are awaited.
    const auto snapshot = m_pendingUploads;
    for (const auto& [column, pending] : snapshot) {
        if (token.isCancelled()) {
            tlog(QStringLiteral("Retry task cancelled, stopping upload processing"));
            co_return;
        }
        // Entries may have gone or been queued again while an earlier attempt was in flight.
        auto current = m_pendingUploads.find(column);
        if (current == m_pendingUploads.end() || current->second.generation != pending.generation) continue;
        const auto& user = m_session.currentUser();
        // An entry queued with no signed-in user has no userId and is never dropped by this check.
        if (pending.userId && (!user || user->id != *pending.userId)) {
            tlog(QStringLiteral("Signed-in user changed, dropping queued upload for ") + column);
            m_pendingUploads.erase(column);
            m_retryCount.erase(column);
            continue;
        }
        // The count holds the attempts made so far. With maxRetries 3, attempts 1, 2 and 3 run on
        // successive passes, and the entry is removed on the fourth pass.
        const int n = retryCount(column);
        if (n >= maxRetries) {
            tlog(QStringLiteral("Maximum retry attempts (%1) reached for %2. Removing from retry queue.")
                     .arg(maxRetries)
                     .arg(column));
            m_pendingUploads.erase(column);
            m_retryCount.erase(column);
            continue;
        }
        const int attempt = n + 1;
        m_retryCount[column] = attempt;
        tlog(QStringLiteral("Retrying upload for %1 (attempt %2/%3)")
                 .arg(column)
                 .arg(attempt)
                 .arg(maxRetries));
        std::exception_ptr failure;
        try {
            co_await retryUpload(column, pending.value);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        if (failure) {
            tlog(QStringLiteral("Retry failed for %1 (attempt %2/%3): %4")
                     .arg(column)
                     .arg(attempt)
                     .arg(maxRetries)
                     .arg(describeException(failure)));
            // A failed entry stays queued for the next pass.
            continue;
        }
        // A newer value queued during the attempt stays for the next pass.
        auto now = m_pendingUploads.find(column);
        if (now != m_pendingUploads.end() && now->second.generation == pending.generation) {
            m_pendingUploads.erase(now);
            m_retryCount.erase(column);
        }
        tlog(QStringLiteral("Successfully retried upload for ") + column);
    }
}

// Converts the QVariant into a FieldValue: strings, bools, the listed integer types as qint64, and
// floating types as double. Any other type throws RuntimeError naming the type, or "nil", and that
// counts as a failed attempt.
QCoro::Task<> UploadRetryManager::retryUpload(QString column, QVariant value)
{
    SessionManager::FieldValue field;
    switch (value.typeId()) {
    case QMetaType::QString:
        field = value.toString();
        break;
    case QMetaType::Bool:
        field = value.toBool();
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        field = value.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        field = value.toDouble();
        break;
    default:
        throw RuntimeError(
            QStringLiteral("Unsupported type for field %1: %2")
                .arg(column, QString::fromLatin1(value.typeName() ? value.typeName() : "nil")));
    }
    co_await m_session.updateUserField(column, field);
}

} // namespace tarrow
