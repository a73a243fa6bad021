#pragma once

#include "account/Cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <map>
#include <optional>

namespace tarrow {

class Clock;
class SessionManager;

// Writes of single user columns that failed for good get more tries here: a pass every 30 s,
// at most 3 attempts per column, in memory only. Main thread only.
class UploadRetryManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxRetries = 3;
    static constexpr qint64 retryIntervalMs = 30'000;

    UploadRetryManager(SessionManager& session, Clock& clock, QObject* parent = nullptr);
    ~UploadRetryManager() override;

    // Replaces any value waiting for the column and starts its count again.
    void queueUpload(const QString& column, const QVariant& value);
    // Writes one column: text, true/false, integer or floating-point; any other kind fails.
    QCoro::Task<> retryUpload(QString column, QVariant value);
    QCoro::Task<> processPendingUploads();

    bool isRetryTaskRunning() const { return m_retryTask.state() != nullptr; }
    bool isPending(const QString& column) const { return m_pendingUploads.count(column) != 0; }
    int retryCount(const QString& column) const;
    // Ends the loop; queued entries stay.
    void cancel();

private:
    struct Pending
    {
        QVariant value;
        quint64 generation = 0;      // a new queueing of the same column gets a new one
        std::optional<QUuid> userId; // whose answer it is: never written into another user's row
    };

    void startRetryTaskIfNeeded();
    QCoro::Task<> runLoop(CancelToken token);

    SessionManager& m_session;
    Clock& m_clock;
    std::map<QString, Pending> m_pendingUploads;
    std::map<QString, int> m_retryCount;
    CancelToken m_retryTask;
    quint64 m_nextGeneration = 0;
};

} // namespace tarrow
