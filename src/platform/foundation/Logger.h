#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

namespace tarrow {

// Diagnostics as plain stdout lines. Every line passes through scrub() so bearer tokens, JWTs,
// API keys and passwords never reach the output; dictated text is wrapped with Logger::redacted()
// by the caller before it is logged.
class Logger
{
public:
    using Sink = std::function<void(const QString& line)>;

    static Logger& shared();

    void log(const QString& line);

    // Replaces the output while a test runs; an empty sink restores stdout.
    void setSink(Sink sink);

    // Removes secrets that look like credentials from a line.
    static QString scrub(const QString& line);
    // Stands in for user content (dictated text, clipboard) in a log line: its length only.
    static QString redacted(const QString& text);

private:
    QMutex m_mutex;
    Sink m_sink;
};

// Shorthand: tlog(QStringLiteral("[Microphone Manager] ...")).
inline void tlog(const QString& line)
{
    Logger::shared().log(line);
}

// Collects log lines for the lifetime of the object (tests).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString& fragment) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace tarrow
