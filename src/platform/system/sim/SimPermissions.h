/*
 * In-memory permissions for tests: each query returns a field set through the setters, and every
 * change happens under one mutex. By default everything is granted: trusted, microphone authorised
 * and screen capture allowed. A microphone request acts like a first prompt. Only a notDetermined
 * status changes, to the preset answer, and later requests return the settled status.
 */
#pragma once

#include "platform/system/Permissions.h"

#include <QList>
#include <QMutex>

namespace tarrow {

// Grants that tests set; counts prompts and records the settings pages opened. Thread-safe, as
// the checks run on workers.
class SimPermissions final : public Permissions
{
public:
    bool isAccessibilityTrusted(bool prompt) override
    {
        QMutexLocker lock(&m_mutex);
        ++m_trustChecks;
        // trustChecks counts every call, but prompts counts only calls that asked to prompt.
        if (prompt) ++m_prompts;
        return m_trusted;
    }
    MicrophoneAuthorization microphoneStatus() override
    {
        QMutexLocker lock(&m_mutex);
        return m_microphone;
    }
    void requestMicrophoneAccess(std::function<void(bool)> completion) override
    {
        // The completion runs on the caller's thread after the lock is released, so a completion
        // that calls back into this object does not lock the mutex twice.
        bool granted = false;
        {
            QMutexLocker lock(&m_mutex);
            ++m_microphoneRequests;
            // For example, setMicrophone(notDetermined, authorized) makes the first request report
            // true and leaves the status authorised. With setMicrophone(denied, authorized) the
            // status stays denied and the request reports false.
            if (m_microphone == MicrophoneAuthorization::notDetermined) m_microphone = m_answerToRequest;
            granted = m_microphone == MicrophoneAuthorization::authorized;
        }
        if (completion) completion(granted);
    }
    bool screenCapturePreflight() override
    {
        QMutexLocker lock(&m_mutex);
        return m_screenCapture;
    }
    bool openSettings(SettingsPane pane) override
    {
        QMutexLocker lock(&m_mutex);
        m_opened.append(pane);
        // Always succeeds, and a pane opened twice is recorded twice.
        return true;
    }

    void setTrusted(bool trusted)
    {
        QMutexLocker lock(&m_mutex);
        m_trusted = trusted;
    }
    // Without a second argument, a notDetermined status turns into denied on the first request.
    void setMicrophone(MicrophoneAuthorization status,
                       MicrophoneAuthorization answerToRequest = MicrophoneAuthorization::denied)
    {
        QMutexLocker lock(&m_mutex);
        m_microphone = status;
        m_answerToRequest = answerToRequest;
    }
    void setScreenCapture(bool allowed)
    {
        QMutexLocker lock(&m_mutex);
        m_screenCapture = allowed;
    }
    int prompts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_prompts;
    }
    int trustChecks() const
    {
        QMutexLocker lock(&m_mutex);
        return m_trustChecks;
    }
    QList<SettingsPane> openedPanes() const
    {
        QMutexLocker lock(&m_mutex);
        return m_opened;
    }

private:
    mutable QMutex m_mutex;
    bool m_trusted = true;
    MicrophoneAuthorization m_microphone = MicrophoneAuthorization::authorized;
    MicrophoneAuthorization m_answerToRequest = MicrophoneAuthorization::denied;
    bool m_screenCapture = true;
    int m_prompts = 0;
    int m_trustChecks = 0;
    int m_microphoneRequests = 0;
    QList<SettingsPane> m_opened;
};

} // namespace tarrow
