#pragma once

#include "platform/system/LoginItem.h"

#include <QMutex>

namespace tarrow {

// An in-memory login item: tests read its state and make the next calls fail.
class SimLoginItem final : public LoginItem
{
public:
    QString registerItem() override { return apply(true); }
    QString unregisterItem() override { return apply(false); }
    bool isEnabled() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_registered && !m_switchedOff;
    }
    bool isSwitchedOff() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_registered && m_switchedOff;
    }
    // The desktop's own settings switch the registered entry off (true) or on.
    void switchOff(bool off)
    {
        QMutexLocker lock(&m_mutex);
        m_switchedOff = off;
    }

    // Every following call fails with this error (empty: succeed again).
    void failWith(const QString& error)
    {
        QMutexLocker lock(&m_mutex);
        m_failure = error;
    }
    int calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    QString apply(bool registered)
    {
        QMutexLocker lock(&m_mutex);
        ++m_calls;
        if (!m_failure.isEmpty()) return m_failure;
        m_registered = registered;
        // Registering writes the entry anew, switched on.
        m_switchedOff = false;
        return {};
    }

    mutable QMutex m_mutex;
    bool m_registered = false;
    bool m_switchedOff = false;
    QString m_failure;
    int m_calls = 0;
};

} // namespace tarrow
