#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace tarrow {

// A failure handed to the crash and error reporter. Only non-secret facts go in here: what was
// asked (a path, never a full URL with a query), the status and the mapped error text. Headers,
// tokens and bodies never do.
struct CapturedError
{
    QString domain;  // "request", "backend", ...
    QString path;    // "/api/v1/auth/signup"
    int status = 0;  // 0 when no HTTP response arrived
    QString message; // the mapped, user-facing error text
};

// The crash and error reporter client. There is no reporting service on this machine, so the
// shared one only logs.
class CrashReporter
{
public:
    virtual ~CrashReporter() = default;
    // Every text passes the logger's redaction first, whichever reporter this is: server messages
    // can echo headers or tokens.
    void captureError(const CapturedError& error);
    void captureMessage(const QString& message);
    // nullopt clears the user; the e-mail is optional even with a user.
    virtual void setUser(const std::optional<QString>& userId,
                         const std::optional<QString>& email = std::nullopt) = 0;

protected:
    // What a reporter does with a capture whose texts are redacted already.
    virtual void reportError(const CapturedError& error) = 0;
    virtual void reportMessage(const QString& message) = 0;
};

class LoggingCrashReporter final : public CrashReporter
{
public:
    void reportError(const CapturedError& error) override;
    void reportMessage(const QString& message) override;
    void setUser(const std::optional<QString>& userId, const std::optional<QString>& email) override;
};

} // namespace tarrow
