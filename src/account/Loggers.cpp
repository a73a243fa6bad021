/*
 * Uploads dictation logs and error logs as single inserts retried with backoff on the clock. Both
 * loggers catch a final failure and log it instead of throwing; the error logger also hands the
 * entry to logLocally when every attempt failed.
 */
#include "account/ErrorLogger.h"
#include "account/ErrorText.h"
#include "account/InteractionLogger.h"
#include "account/RetryWithBackoff.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"

namespace tarrow {

namespace {
// Asks for a minimal reply, so the insert sends no row back; table and row are taken by value so
// the coroutine owns them across its suspension.
QCoro::Task<> insertRow(BackendClient& backend, QString table, Json row)
{
    BackendQuery query = backend.from(table);
    query.insert(std::move(row)).returning(BackendQuery::Returning::Minimal);
    co_await query.execute();
}
} // namespace

InteractionLogger::InteractionLogger(BackendClient& backend, Clock& clock)
    : m_backend(backend), m_clock(clock)
{
}

QCoro::Task<> InteractionLogger::log(LogEntry entry)
{
    const Json row = entry.toJson();
    try {
        // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
        std::function<QCoro::Task<>()> insert = [this, row] {
            return insertRow(m_backend, QStringLiteral("transcript_logs"), row);
        };
        // Four attempts, with waits of 2, 4 and 8 seconds between them (2 × 2^(k−1) for k = 1..3).
        co_await retryWithBackoff<void>(4, 2.0, insert, m_clock);
    } catch (...) {
        tlog(QStringLiteral("Failed to upload log to Supabase: ") + fullErrorText(std::current_exception()));
    }
}

ErrorLogger::ErrorLogger(BackendClient& backend, Clock& clock, InteractionsFile localFile)
    : m_backend(backend), m_clock(clock), m_localFile(std::move(localFile))
{
}

QCoro::Task<> ErrorLogger::log(ErrorLogEntry entry)
{
    const Json row = entry.toJson(ErrorLogEntry::DateForm::Iso8601);
    bool uploaded = false;
    try {
        std::function<QCoro::Task<>()> insert = [this, row] {
            return insertRow(m_backend, QStringLiteral("error_logs"), row);
        };
        // Three attempts, waiting 2 then 4 seconds between them.
        co_await retryWithBackoff<void>(3, 2.0, insert, m_clock);
        uploaded = true;
    } catch (...) {
        tlog(QStringLiteral("Failed to upload error log to Supabase: ") +
             fullErrorText(std::current_exception()));
    }
    if (uploaded) {
        tlog(QStringLiteral("Error log uploaded successfully"));
        co_return;
    }
    // Only an upload that gave up falls through to logLocally; a successful one has already
    // returned above.
    logLocally(entry);
}

} // namespace tarrow
