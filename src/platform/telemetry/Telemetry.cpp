#include "platform/foundation/Logger.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"

#include <atomic>

namespace tarrow {

namespace {
std::atomic<CrashReporter*> g_reporter{nullptr};
std::atomic<Analytics*> g_analytics{nullptr};

CrashReporter& installedReporter()
{
    static LoggingCrashReporter fallback;
    CrashReporter* r = g_reporter.load();
    return r ? *r : fallback;
}

// What callers reach through shared(): every text of a capture passes the logger's redaction
// before the installed reporter sees it, since server messages can echo headers or tokens.
class ScrubbingCrashReporter final : public CrashReporter
{
public:
    void captureError(const CapturedError& error) override
    {
        CapturedError clean = error;
        clean.domain = Logger::scrub(error.domain);
        clean.path = Logger::scrub(error.path);
        clean.message = Logger::scrub(error.message);
        installedReporter().captureError(clean);
    }
    void captureMessage(const QString& message) override
    {
        installedReporter().captureMessage(Logger::scrub(message));
    }
    void setUser(const std::optional<QString>& userId, const std::optional<QString>& email) override
    {
        installedReporter().setUser(userId, email);
    }
};
} // namespace

CrashReporter& CrashReporter::shared()
{
    static ScrubbingCrashReporter reporter;
    return reporter;
}

void CrashReporter::setShared(CrashReporter* reporter)
{
    g_reporter.store(reporter);
}

void LoggingCrashReporter::captureError(const CapturedError& error)
{
    tlog(QStringLiteral("[CrashReporter] %1 %2 status %3: %4")
             .arg(error.domain, error.path, QString::number(error.status), error.message));
}

void LoggingCrashReporter::captureMessage(const QString& message)
{
    tlog(QStringLiteral("[CrashReporter] ") + message);
}

void LoggingCrashReporter::setUser(const std::optional<QString>& userId, const std::optional<QString>&)
{
    tlog(userId ? QStringLiteral("[CrashReporter] user set")
                : QStringLiteral("[CrashReporter] user cleared"));
}

Analytics& Analytics::shared()
{
    static LoggingAnalytics fallback;
    Analytics* a = g_analytics.load();
    return a ? *a : fallback;
}

void Analytics::setShared(Analytics* analytics)
{
    g_analytics.store(analytics);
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
    return {};
}

} // namespace tarrow
