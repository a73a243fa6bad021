#pragma once

#include "account/Cancellation.h"

#include <QCoroTask>
#include <QObject>

namespace tarrow {

class LocalTranscripts;
class SessionManager;
class UserDefaults;

// What an app session runs besides its session rows: the start-up steps (user record, app
// versions, announcements, team policy, release notes, in this order), then, once the first row
// is written and the keeper runs, the hourly version check and the team clean-up of old
// transcripts. Both tasks belong to their app session: its end cancels them and the next session
// starts its own.
class AppSessionTasks : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 versionPollIntervalMs = 3'600'000;
    static constexpr qint64 cleanupIntervalMs = 1'800'000;
    static constexpr qint64 cleanupRetryMs = 1'000; // while the transcripts are still loading
    static constexpr qint64 transcriptMaxAgeSecs = 86'400;
    static inline const QString lastCleanupKey = QStringLiteral("lastTranscriptCleanup");

    // Registers the start-up steps on the session manager.
    AppSessionTasks(SessionManager& session, UserDefaults& defaults, QObject* parent = nullptr);
    ~AppSessionTasks() override;

    // Where old transcripts are deleted; without it the clean-up only keeps its date.
    void setLocalTranscripts(LocalTranscripts* transcripts) { m_transcripts = transcripts; }

    bool isVersionPollRunning() const { return m_pollRunning; }
    bool isCleanupRunning() const { return m_cleanupRunning; }

private:
    void startSessionTasks();
    void stopSessionTasks();
    QCoro::Task<> pollVersions(CancelToken token);
    QCoro::Task<> cleanTranscripts(CancelToken token);
    // False when it could not run yet (the transcripts are still loading).
    bool cleanupPass();

    SessionManager& m_session;
    UserDefaults& m_defaults;
    LocalTranscripts* m_transcripts = nullptr;
    CancelToken m_sessionTasks;
    bool m_pollRunning = false;
    bool m_cleanupRunning = false;
};

} // namespace tarrow
