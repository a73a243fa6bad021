/*
 * Defines the error constructors and checks. The four factories set status 0, one of the class's
 * own codes and a fixed message, while isGrantRefused and fullDescription read back the stored
 * status, code and path.
 */
#include "platform/backend/BackendError.h"

namespace tarrow {

BackendError::BackendError(QString path, int status, QString code, QString message)
    : Error(std::move(message)), m_path(std::move(path)), m_status(status), m_code(std::move(code))
{
}

BackendError BackendError::sessionMissing(const QString& path)
{
    return BackendError(path, 0, QString::fromLatin1(sessionMissingCode),
                        QStringLiteral("Auth session missing."));
}

BackendError BackendError::network(const QString& path)
{
    return BackendError(path, 0, QString::fromLatin1(networkCode),
                        QStringLiteral("Network connection failed"));
}

BackendError BackendError::timeout(const QString& path)
{
    return BackendError(path, 0, QString::fromLatin1(timeoutCode), QStringLiteral("The request timed out."));
}

BackendError BackendError::decoding(const QString& path)
{
    return BackendError(path, 0, QString::fromLatin1(decodingCode),
                        QStringLiteral("Invalid response format"));
}

bool BackendError::isGrantRefused() const noexcept
{
    static const char* const refusals[] = {
        "invalid_grant",     "refresh_token_not_found", "refresh_token_already_used",
        "session_not_found", "session_expired",         "user_not_found"};
    // Only a 400 whose code is in the list counts: 400 with "invalid_grant" is a refusal, but 401
    // with that code, or 400 with any other code, is not.
    if (m_status != 400) return false;
    for (const char* code : refusals)
        if (m_code == QLatin1String(code)) return true;
    return false;
}

QString BackendError::fullDescription() const
{
    // The two-argument arg fills %3 with the path and %4 with the message, e.g.
    // "BackendError(timedOut, status 0, /rest/v1/x): The request timed out."
    return QStringLiteral("BackendError(%1, status %2, %3): %4")
        .arg(m_code)
        .arg(m_status)
        .arg(m_path, message());
}

} // namespace tarrow
