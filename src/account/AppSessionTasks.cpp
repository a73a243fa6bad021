#include "account/AppSessionTasks.h"

#include "account/LocalTranscripts.h"
#include "account/SessionManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"

#include <QPointer>

namespace tarrow {

AppSessionTasks::AppSessionTasks(SessionManager& session, UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_session(session), m_defaults(defaults)
{
    SessionManager* s = &session;
    s->addStartupStep([s](QUuid userId) { return s->fetchUser(userId); });
    s->addStartupStep([s](QUuid) { return s->checkAppVersion(); });
    s->addStartupStep([s](QUuid) { return s->fetchAnnouncements(); });
    s->addStartupStep([s](QUuid) { return s->checkTeamMembership(); });
    s->addStartupStep([s](QUuid) { return s->fetchChangelogEntries(); });
    // The keeper was connected when the session manager was made, so it starts first.
    connect(&session, &SessionManager::startupSequenceFinished, this, &AppSessionTasks::startSessionTasks);
    connect(&session, &SessionManager::appSessionEnded, this, &AppSessionTasks::stopSessionTasks);
}

AppSessionTasks::~AppSessionTasks()
{
    m_sessionTasks.cancel();
}

void AppSessionTasks::startSessionTasks()
{
    // One of each per app session.
    m_sessionTasks.cancel();
    m_sessionTasks = CancelToken::create();
    [[maybe_unused]] auto poll = pollVersions(m_sessionTasks);
    [[maybe_unused]] auto cleanup = cleanTranscripts(m_sessionTasks);
}

void AppSessionTasks::stopSessionTasks()
{
    m_sessionTasks.cancel();
}

QCoro::Task<> AppSessionTasks::pollVersions(CancelToken token)
{
    QPointer<AppSessionTasks> self(this);
    if (!m_session.sessionStarted()) co_return;
    m_pollRunning = true;
    for (;;) {
        co_await m_session.checkAppVersion();
        if (!self) co_return;
        try {
            co_await sleepUnlessCancelled(m_session.clock(), versionPollIntervalMs, token);
        } catch (...) {
            // A cancelled sleep: the test below ends the task.
        }
        if (!self) co_return;
        if (token.isCancelled() || !m_session.sessionStarted()) break;
    }
    if (m_sessionTasks.state() == token.state()) m_pollRunning = false;
}

QCoro::Task<> AppSessionTasks::cleanTranscripts(CancelToken token)
{
    QPointer<AppSessionTasks> self(this);
    m_cleanupRunning = true;
    while (!token.isCancelled() && m_session.sessionStarted()) {
        const qint64 nextMs = cleanupPass() ? cleanupIntervalMs : cleanupRetryMs;
        try {
            co_await sleepUnlessCancelled(m_session.clock(), nextMs, token);
        } catch (...) {
            // A cancelled sleep: the test above ends the task.
        }
        if (!self) co_return;
    }
    if (m_sessionTasks.state() == token.state()) m_cleanupRunning = false;
}

bool AppSessionTasks::cleanupPass()
{
    const QDateTime now = m_session.clock().now();
    // A missing or unreadable date counts as the distant past.
    const QDateTime last = m_defaults.value(lastCleanupKey).toDateTime();
    if (last.isValid() && last.msecsTo(now) < transcriptMaxAgeSecs * 1000) return true;
    // A pass over a list not yet read would delete nothing and still count as done for a day.
    if (m_session.teamAutoDeleteTranscripts() && m_transcripts && !m_transcripts->isLoaded()) return false;
    if (m_session.teamAutoDeleteTranscripts() && m_transcripts) {
        const QDateTime cutoff = now.addSecs(-transcriptMaxAgeSecs);
        for (const TranscriptItem& item : m_transcripts->transcripts())
            if (item.date < cutoff) m_transcripts->deleteTranscript(item.id);
    }
    m_defaults.setValue(lastCleanupKey, now);
    return true;
}

} // namespace tarrow
