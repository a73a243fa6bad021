#pragma once

#include <QMap>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace tarrow {

// The offline backend: with no backend configured, the application runs the local stand-in as a
// child on loopback (its control routes off) and points every hosted-service setting at it. The
// child leaves when this object stops it, or by itself when its input closes because this process
// has gone.
//
// Its anon and speech keys are made for each run and reach the child through its environment
// (TARROW_STANDIN_ANON_KEY, TARROW_STANDIN_SPEECH_KEY), never its command line, which every local
// user can read. While it runs, the child is supervised: when it dies it is started again with the
// same ports and keys, so the settings already handed out stay right.
//
// Given a data file, the child keeps accounts, sessions and table rows in it, so a restart (of the
// child or the application) forgets nothing; a file the child cannot use is reported (storage()).
class EmbeddedStandin : public QObject
{
    Q_OBJECT

public:
    // A busy machine can hold a healthy child's first line back for many seconds.
    static constexpr int startTimeoutMs = 60000;
    // A child that dies again soon after a restart waits longer each time, up to the limit.
    static constexpr int firstRestartDelayMs = 500;
    static constexpr int maxRestartDelayMs = 10000;
    static constexpr int restartAttempts = 3;

    // What the child said of its data file at its last start. unusable: it could not open or
    // write the file (a folder in its place, no rights) and keeps nothing this run.
    enum class Storage { usable, newer, replacedCorrupt, unusable };

    explicit EmbeddedStandin(QString program, QObject* parent = nullptr);
    ~EmbeddedStandin() override;

    // True when neither the environment nor the private settings file names a backend.
    static bool wanted(const QString& configFile);
    // "<folder of this program>/tarrow_standin".
    static QString defaultProgram();
    // "<application folder>/Database/offline-backend.sqlite".
    static QString defaultDataFile(const QString& applicationFolder);

    // The file the child keeps its data in, from the next start on; empty: memory only.
    void setDataFile(const QString& path) { m_dataFile = path; }
    Storage storage() const { return m_storage; }
    // The file of a newer version or that cannot be used, or where an unreadable one was moved.
    QString storageFile() const { return m_storageFile; }
    // Stored rows that could not be read and were set aside in the file at the latest start that
    // found any.
    int setAsideRows() const { return m_setAsideRows; }
    // How many of those came from each table ("users": a user's own record); empty from a child
    // that does not say.
    QMap<QString, int> setAsideFrom() const { return m_setAsideFrom; }

    // Starts the child and waits (bounded) until it listens; false with the reason in error().
    // interrupted is asked while waiting (a termination signal): true gives up at once. A child
    // that cannot start on its data file is started once more without one (storage() unusable).
    bool start(int timeoutMs = startTimeoutMs, std::function<bool()> interrupted = {});
    // Stops the child for good; no restart follows.
    void stop();
    bool isRunning() const;

    QUrl baseUrl() const;         // http://127.0.0.1:<port>
    QUrl speechStreamUrl() const; // ws://127.0.0.1:<socket port>/environments/production/websocket
    QString error() const { return m_error; }
    QString anonKey() const { return m_anonKey; }
    QString speechKey() const { return m_speechKey; }

    // Points the backend, speech, middleware and web-API settings of this process at the child,
    // inside the process only (BackendConfig::setProcessSettings), never its environment.
    void exportSettings() const;
    // With no backend configured and none running: points every service at a closed loopback port,
    // so that nothing goes to a hosted address nobody configured.
    static void exportUnreachableSettings();

Q_SIGNALS:
    // The child died and runs again, on the same ports with the same keys.
    void restarted();
    // The child died and could not be started again (the reason is in error()).
    void unavailable();
    // A start found the data file unusable (see storage()).
    void storageTrouble();
    // A start set stored rows aside that could not be read (see setAsideRows()).
    void rowsSetAside();

private:
    enum class Phase { stopped, starting, running };
    bool startOnce(int timeoutMs, const std::function<bool()>& interrupted);
    void launch();
    void readOutput();
    void onFinished();
    void onStartFailed(const QString& why);
    void scheduleRestart();
    QStringList arguments() const;
    void readStorageLine(const QByteArray& line);

    QString m_program;
    QString m_anonKey;
    QString m_speechKey;
    QString m_dataFile;
    Storage m_storage = Storage::usable;
    QString m_storageFile;
    int m_setAsideRows = 0;
    QMap<QString, int> m_setAsideFrom;
    QMap<QString, int> m_setAsideFromSoFar; // the running start's lines before its count
    std::unique_ptr<QProcess> m_process;
    Phase m_phase = Phase::stopped;
    bool m_supervising = false;
    bool m_restarting = false;
    int m_port = 0;
    int m_socketPort = 0;
    int m_failedRestarts = 0;
    int m_restartDelayMs = 0;
    qint64 m_runningSinceMs = 0;
    QString m_error;
    bool m_startTimedOut = false;
    QTimer m_startTimer;
    QTimer m_restartTimer;
};

} // namespace tarrow
