#pragma once

#include "platform/foundation/Errors.h"

#include <QString>

namespace tarrow {

// A failed backend call. It carries only the request path, the HTTP status (0 when no response
// arrived), a short machine code and a fixed user-facing message: never headers, tokens or bodies,
// so it is safe to print or send to the crash reporter.
class BackendError : public Error
{
public:
    // Codes the client raises itself; server codes ("invalid_grant", "PGRST116", "42501") pass through.
    static constexpr const char* sessionMissingCode = "sessionMissing";
    static constexpr const char* networkCode = "networkFailed";
    static constexpr const char* timeoutCode = "timedOut";
    static constexpr const char* decodingCode = "decodingFailed";

    BackendError(QString path, int status, QString code, QString message);

    static BackendError sessionMissing(const QString& path);
    static BackendError network(const QString& path);
    static BackendError timeout(const QString& path);
    static BackendError decoding(const QString& path);

    const QString& path() const noexcept { return m_path; }
    int status() const noexcept { return m_status; }
    const QString& code() const noexcept { return m_code; }
    const QString& message() const noexcept { return localizedDescription(); }

    bool isSessionMissing() const noexcept { return m_code == QLatin1String(sessionMissingCode); }
    // 401 or 403: the token was refused.
    bool isAuthorization() const noexcept { return m_status == 401 || m_status == 403; }
    // The auth service refused a grant for good (an invalid, revoked or reused refresh token, an
    // ended session). Rate limits, server errors and transport failures are not refusals.
    bool isGrantRefused() const noexcept;
    // No HTTP response at all (connection refused or dropped, time-out).
    bool isTransport() const noexcept { return m_status == 0 && !isSessionMissing(); }

    // "BackendError(sessionMissing, status 0, /auth/v1/token): Auth session missing." — the full
    // text callers search for codes in.
    QString fullDescription() const;

private:
    QString m_path;
    int m_status;
    QString m_code;
};

} // namespace tarrow
