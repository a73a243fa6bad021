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

QString BackendError::fullDescription() const
{
    return QStringLiteral("BackendError(%1, status %2, %3): %4")
        .arg(m_code)
        .arg(m_status)
        .arg(m_path, message());
}

} // namespace tarrow
