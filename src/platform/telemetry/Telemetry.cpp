/*
 * Implements the redaction step that every crash reporter shares, plus the logging-only reporter
 * and analytics. captureError and captureMessage pass their texts through Logger::scrub before
 * calling the virtual report hook, so a subclass reached this way only ever sees scrubbed text.
 * The logging analytics writes event names and nothing else, and it knows no feature flags.
 */
#include "platform/foundation/Logger.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"

namespace tarrow {

void CrashReporter::captureError(const CapturedError& error)
{
    // The copy keeps status unchanged; only the three text fields are scrubbed.
    CapturedError clean = error;
    clean.domain = Logger::scrub(error.domain);
    clean.path = Logger::scrub(error.path);
    clean.message = Logger::scrub(error.message);
    reportError(clean);
}

void CrashReporter::captureMessage(const QString& message)
{
    reportMessage(Logger::scrub(message));
}

void LoggingCrashReporter::reportError(const CapturedError& error)
{
    tlog(QStringLiteral("[CrashReporter] %1 %2 status %3: %4")
             .arg(error.domain, error.path, QString::number(error.status), error.message));
}

void LoggingCrashReporter::reportMessage(const QString& message)
{
    tlog(QStringLiteral("[CrashReporter] ") + message);
}

// Neither the user id nor the e-mail is written to the log, only whether a user was set or
// cleared.
void LoggingCrashReporter::setUser(const std::optional<QString>& userId, const std::optional<QString>&)
{
    tlog(userId ? QStringLiteral("[CrashReporter] user set")
                : QStringLiteral("[CrashReporter] user cleared"));
}

void LoggingAnalytics::identify(const QString&, const QVariantMap&)
{
    tlog(QStringLiteral("[Analytics] identify"));
}
void LoggingAnalytics::alias(const QString&)
{
    tlog(QStringLiteral("[Analytics] alias"));
}
void LoggingAnalytics::reset()
{
    tlog(QStringLiteral("[Analytics] reset"));
}
// Properties are dropped; only the event name reaches the log.
void LoggingAnalytics::capture(const QString& event, const QVariantMap&)
{
    tlog(QStringLiteral("[Analytics] ") + event);
}
void LoggingAnalytics::capture(const QString& event, const QVariantMap&, const QVariantMap&)
{
    tlog(QStringLiteral("[Analytics] ") + event);
}
QVariant LoggingAnalytics::featureFlag(const QString&) const
{
    // An invalid QVariant, which the interface defines as an unknown flag.
    return {};
}

} // namespace tarrow
