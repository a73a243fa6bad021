#include "platform/foundation/Logger.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <cstdio>

namespace tarrow {

Logger& Logger::shared()
{
    static Logger logger;
    return logger;
}

void Logger::log(const QString& line)
{
    const QString clean = scrub(line);
    QMutexLocker lock(&m_mutex);
    if (m_sink) {
        m_sink(clean);
        return;
    }
    // The line and its break in one write: another thread printing to stdout between the two would
    // end up on the end of this line.
    const QByteArray bytes = clean.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void Logger::setSink(Sink sink)
{
    QMutexLocker lock(&m_mutex);
    m_sink = std::move(sink);
}

QString Logger::scrub(const QString& line)
{
    // JSON web tokens (three base64url parts, the first the encoded '{"'), then credential headers,
    // then credential fields in JSON bodies or query strings: a quoted value is redacted up to its
    // closing quote (it may hold spaces), a bare one up to the next separator.
    static const char* const jwt = "eyJ[A-Za-z0-9_-]{4,}\\.[A-Za-z0-9_-]{4,}\\.[A-Za-z0-9_-]*";
    static const char* const header = "(?i)(bearer|api-key|apikey)(\\s*[:=]?\\s*)[^\\s,;\"']+";
    // Any other Authorization scheme (Basic, Token, Digest...): the word after the scheme.
    static const char* const authorization =
        "(?i)(authorization\"?\\s*[:=]\\s*\"?(?:[A-Za-z]+\\s+)?)[^\\s,;\"']+";
    static const char* const key = "(?i)(\"?(?:access_token|refresh_token|password|token|secret|api[_-]?key|"
                                   "code_verifier)\"?\\s*[:=]\\s*";
    static const QRegularExpression patterns[] = {
        QRegularExpression(QString::fromLatin1(jwt)),
        QRegularExpression(QString::fromLatin1(header)),
        QRegularExpression(QString::fromLatin1(authorization)),
        QRegularExpression(QString::fromLatin1(key) + QStringLiteral("\")(?:[^\"\\\\]|\\\\.)*")),
        QRegularExpression(QString::fromLatin1(key) + QStringLiteral(")[^\"\\s,&}]+")),
    };
    QString out = line;
    out.replace(patterns[0], QStringLiteral("<redacted>"));
    out.replace(patterns[1], QStringLiteral("\\1\\2<redacted>"));
    out.replace(patterns[2], QStringLiteral("\\1<redacted>"));
    out.replace(patterns[3], QStringLiteral("\\1<redacted>"));
    out.replace(patterns[4], QStringLiteral("\\1<redacted>"));
    return out;
}

QString Logger::redacted(const QString& text)
{
    return QStringLiteral("<%1 chars>").arg(text.size());
}

LogCapture::LogCapture()
{
    Logger::shared().setSink([this](const QString& line) {
        QMutexLocker lock(&m_mutex);
        m_lines << line;
    });
}

LogCapture::~LogCapture()
{
    Logger::shared().setSink({});
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

bool LogCapture::contains(const QString& fragment) const
{
    QMutexLocker lock(&m_mutex);
    for (const auto& l : m_lines)
        if (l.contains(fragment)) return true;
    return false;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

} // namespace tarrow
