/*
 * Stores whatever reaches the report hooks, for tests. Calls that go through captureError and
 * captureMessage arrive already scrubbed. The hooks are public here, so a direct call is stored
 * exactly as given. Every access holds the mutex, and the readers return copies.
 */
#pragma once

#include "platform/telemetry/CrashReporter.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <vector>

namespace tarrow {

// Keeps everything reported, for tests.
class RecordingCrashReporter final : public CrashReporter
{
public:
    void reportError(const CapturedError& error) override
    {
        QMutexLocker lock(&m_mutex);
        m_errors.push_back(error);
    }
    void reportMessage(const QString& message) override
    {
        QMutexLocker lock(&m_mutex);
        m_messages << message;
    }
    void setUser(const std::optional<QString>& userId, const std::optional<QString>& email) override
    {
        QMutexLocker lock(&m_mutex);
        // Both values are overwritten together; nullopt clears the user, and an e-mail is stored
        // even without a user.
        m_user = userId;
        m_email = email;
    }

    std::vector<CapturedError> errors() const
    {
        QMutexLocker lock(&m_mutex);
        return m_errors;
    }
    QStringList messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    std::optional<QString> user() const
    {
        QMutexLocker lock(&m_mutex);
        return m_user;
    }
    std::optional<QString> userEmail() const
    {
        QMutexLocker lock(&m_mutex);
        return m_email;
    }

private:
    mutable QMutex m_mutex;
    std::vector<CapturedError> m_errors;
    QStringList m_messages;
    std::optional<QString> m_user;
    std::optional<QString> m_email;
};

} // namespace tarrow
