#pragma once

#include "account/Cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <atomic>

namespace tarrow {

class BackendClient;
class Clock;
class SessionManager;

// Keeps the backend auth session alive while an app session runs: a refresh every 600 s. A refresh
// that finds no stored session marks the session expired once (notification, toast, end of the app
// session). The loop stops when the app session ends, so a signed-out user is never told later
// that a session expired.
class SupabaseSessionManager : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 refreshIntervalMs = 600'000;

    SupabaseSessionManager(BackendClient& backend, SessionManager& session, Clock& clock,
                           QObject* parent = nullptr);

    bool sessionStarted() const { return m_sessionStarted.load(); }
    void setSessionStarted(bool started) { m_sessionStarted = started; }
    bool isSessionExpired() const { return m_isSessionExpired; }
    bool isLoopRunning() const { return m_loopRunning; }

    // (Re)starts the loop; the first refresh comes one interval later.
    void startRefreshLoop();
    // Ends the loop at once, also in the middle of a wait or a retry.
    void stop();
    // One refresh with its expiry handling; rethrows the refresh's failure.
    QCoro::Task<> refreshSession(CancelToken cancel = {});

private:
    QCoro::Task<> runLoop(CancelToken token);

    BackendClient& m_backend;
    SessionManager& m_session;
    Clock& m_clock;
    CancelToken m_loop;
    std::atomic_bool m_sessionStarted{false};
    bool m_isSessionExpired = false;
    bool m_loopRunning = false;
};

} // namespace tarrow
