#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <optional>

namespace tarrow {

// The cached access token: read and written from any thread, the lock held only for the copy.
class AccessTokenCache
{
public:
    std::optional<QString> get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_token;
    }
    void set(std::optional<QString> token)
    {
        QMutexLocker lock(&m_mutex);
        m_token = std::move(token);
    }

private:
    mutable QMutex m_mutex;
    std::optional<QString> m_token;
};

} // namespace tarrow
