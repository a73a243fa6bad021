/*
 * Starts a local child backend process and keeps it alive. start blocks while it pumps the child's
 * output, until the child prints its ports or a timeout passes; if that fails, it retries once
 * without the data file. After a successful start, supervision is on: onFinished restarts a dead
 * child on a timer, with growing delays and the same ports, so settings already exported stay
 * valid. readOutput parses the port lines and the storage lines, and storage news is reported
 * through signals. exportSettings publishes the ports and two per-object keys into this process's
 * settings. stop ends the child and clears the ports.
 */
#include "app/shell/EmbeddedStandin.h"

#include "platform/backend/BackendConfig.h"
#include "platform/foundation/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTimer>

#include <utility>

namespace tarrow {

namespace {
// 256 random bits, URL-safe: a key nobody else on the machine can guess.
QString perRunKey()
{
    // 32 bytes are filled as eight 32-bit words; base64url without padding turns them into 43
    // characters.
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(raw.data()),
                                         reinterpret_cast<quint32*>(raw.data() + raw.size()));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

qint64 monotonicMs()
{
    // The timer starts on the first call; only differences between readings are used, so its
    // origin does not matter.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// A child that ran at least this long before it died is restarted at once.
constexpr qint64 settledRunMs = 10000;
} // namespace

// The keys are made once per object, so every restarted child gets the same keys that
// exportSettings already published.
EmbeddedStandin::EmbeddedStandin(QString program, QObject* parent)
    : QObject(parent), m_program(std::move(program)), m_anonKey(perRunKey()), m_speechKey(perRunKey())
{
    m_startTimer.setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this,
            [this] { onStartFailed(QStringLiteral("the local backend did not report its port")); });
    m_restartTimer.setSingleShot(true);
    connect(&m_restartTimer, &QTimer::timeout, this, &EmbeddedStandin::launch);
}

EmbeddedStandin::~EmbeddedStandin()
{
    stop();
}

bool EmbeddedStandin::wanted(const QString& configFile)
{
    // Any non-empty URL in the environment counts as configured. Otherwise only a settings URL
    // equal to the default means nothing is configured.
    if (!qEnvironmentVariable("TARROW_BACKEND_URL").isEmpty()) return false;
    // A backend named in the private settings file counts as configured too.
    return BackendConfig::fromEnvironment(configFile).baseUrl == BackendConfig::defaultBaseUrl();
}

QString EmbeddedStandin::defaultProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarrow_standin"));
}

QString EmbeddedStandin::defaultDataFile(const QString& applicationFolder)
{
    return QDir(applicationFolder).filePath(QStringLiteral("Database/offline-backend.sqlite"));
}

QStringList EmbeddedStandin::arguments() const
{
    // Loopback only (the program binds nothing else); nobody else on the machine may steer it.
    QStringList args{QStringLiteral("--no-control")};
    // An empty m_dataFile means the child keeps no file; start uses this for its fallback run.
    if (!m_dataFile.isEmpty()) args << QStringLiteral("--data") << m_dataFile;
    // A restart takes the ports the settings already name.
    if (m_port > 0)
        args << QStringLiteral("--port") << QString::number(m_port) << QStringLiteral("--speech-port")
             << QString::number(m_socketPort);
    return args;
}

void EmbeddedStandin::launch()
{
    // The old process is disconnected first, so its late signals cannot reach this object, and it
    // is deleted from the event loop rather than at once.
    if (m_process) {
        m_process->disconnect(this);
        m_process.release()->deleteLater();
    }
    m_process = std::make_unique<QProcess>();
    // Per-table counts start over with each child, so a restart does not add to the previous run's
    // numbers.
    m_setAsideFromSoFar.clear();
    m_process->setProgram(m_program);
    m_process->setArguments(arguments());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARROW_STANDIN_ANON_KEY"), m_anonKey);
    env.insert(QStringLiteral("TARROW_STANDIN_SPEECH_KEY"), m_speechKey);
    m_process->setProcessEnvironment(env);
    // Only stdout is parsed; the child's stderr goes straight to this process's stderr.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this, &EmbeddedStandin::readOutput);
    connect(m_process.get(), &QProcess::finished, this, &EmbeddedStandin::onFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onStartFailed(QStringLiteral("the local backend did not start"));
    });
    m_phase = Phase::starting;
    // This timer covers restarts started from the event loop; a blocking start in startOnce also
    // checks its own elapsed time.
    m_startTimer.start(startTimeoutMs);
    m_process->start();
}

void EmbeddedStandin::readOutput()
{
    QProcess* process = m_process.get();
    if (!process) return;
    // Once running or stopped, output is drained and dropped so the pipe cannot fill up.
    if (m_phase != Phase::starting) {
        process->readAllStandardOutput(); // nothing more is expected; keep no backlog
        return;
    }
    // The phase check stops parsing as soon as a failure or the listening line changes the phase,
    // even if more lines are buffered.
    while (m_phase == Phase::starting && process->canReadLine()) {
        const QByteArray line = process->readLine().trimmed();
        readStorageLine(line);
        // The speech port has to arrive before the listening line, because that line is refused
        // while m_socketPort is 0. For example, "speech socket on 5000" followed by "listening on
        // 4000" gives m_socketPort 5000 and m_port 4000.
        if (line.startsWith("speech socket on ")) {
            const int port = line.mid(17).toInt();
            if (m_socketPort > 0 && port != m_socketPort)
                return onStartFailed(QStringLiteral("the local backend took another speech port"));
            m_socketPort = port;
        }
        if (!line.startsWith("listening on ")) continue;
        // 13 is the length of "listening on ". toInt gives 0 for text that is not a number, and
        // the range check then rejects it.
        const int port = line.mid(13).toInt();
        if (port <= 0 || port > 65535 || m_socketPort <= 0 || m_socketPort > 65535)
            return onStartFailed(QStringLiteral("the local backend reported no usable port"));
        // On a restart m_port still holds the last port, because only stop clears it. A different
        // port would make the exported settings point at nothing.
        if (m_port > 0 && port != m_port)
            return onStartFailed(QStringLiteral("the local backend took another port"));
        m_port = port;
        m_phase = Phase::running;
        m_startTimer.stop();
        m_runningSinceMs = monotonicMs();
        // Only a restart that reaches running resets the failure count and announces itself.
        if (m_restarting) {
            m_restarting = false;
            m_failedRestarts = 0;
            tlog(QStringLiteral("[Offline] The local backend runs again on ") + baseUrl().toString());
            Q_EMIT restarted();
        }
    }
}

// "storage newer FILE" / "storage corrupt ASIDE" / "storage unusable FILE" / "storage set-aside N",
// the last after a "storage set-aside-from TABLE M" per table: told once per trouble, not at every
// restart.
void EmbeddedStandin::readStorageLine(const QByteArray& line)
{
    Storage storage = Storage::usable;
    QString file;
    // 23 is the length of the prefix. "storage set-aside-from notes 3" adds 3 to the count for
    // "notes"; lines without exactly two fields are dropped.
    if (line.startsWith("storage set-aside-from ")) {
        const QList<QByteArray> parts = line.mid(23).split(' ');
        if (parts.size() == 2) m_setAsideFromSoFar[QString::fromUtf8(parts[0])] += parts[1].toInt();
        return;
    }
    if (line.startsWith("storage set-aside ")) {
        // The counts gathered so far become the reported per-table breakdown, and the accumulator
        // is emptied for the next report.
        m_setAsideFrom = std::exchange(m_setAsideFromSoFar, {});
        m_setAsideRows = line.mid(18).toInt();
        tlog(QStringLiteral(
                 "[Offline] %1 stored entries could not be read; they were set aside in the data file")
                 .arg(m_setAsideRows));
        if (m_setAsideRows > 0) Q_EMIT rowsSetAside();
        return;
    }
    if (line.startsWith("storage unusable ")) {
        storage = Storage::unusable;
        file = QString::fromLocal8Bit(line.mid(17));
        tlog(QStringLiteral("[Offline] The data file cannot be used; nothing is kept this run: ") + file);
    } else if (line.startsWith("storage newer ")) {
        storage = Storage::newer;
        file = QString::fromLocal8Bit(line.mid(14));
        tlog(
            QStringLiteral("[Offline] The data file was written by a newer version and is left untouched: ") +
            file);
    } else if (line.startsWith("storage corrupt ")) {
        storage = Storage::replacedCorrupt;
        file = QString::fromLocal8Bit(line.mid(16));
        tlog(QStringLiteral("[Offline] The data file could not be read; it was kept as ") + file +
             QStringLiteral(" and a new one made"));
    } else {
        return;
    }
    // The same state and file as last time emits nothing, so a restarted child that repeats its
    // line does not signal again.
    const bool news = storage != m_storage || file != m_storageFile;
    m_storage = storage;
    m_storageFile = file;
    if (news) Q_EMIT storageTrouble();
}

void EmbeddedStandin::onFinished()
{
    // An exit before the listening line counts as a failed start and goes through the
    // restart-failure accounting.
    if (m_phase == Phase::starting) return onStartFailed(QStringLiteral("the local backend exited early"));
    if (m_phase != Phase::running) return;
    m_phase = Phase::stopped;
    // Before start has succeeded, or after stop, a finished child is not restarted.
    if (!m_supervising) return;
    const bool crashed = m_process && m_process->exitStatus() == QProcess::CrashExit;
    tlog(QStringLiteral("[Offline] The local backend stopped (%1); starting it again")
             .arg(crashed ? QStringLiteral("crashed")
                          : QStringLiteral("exit code %1").arg(m_process->exitCode())));
    m_restarting = true;
    // Dying again soon after a start is not helped by starting at once: wait longer each time.
    const bool soon = monotonicMs() - m_runningSinceMs < settledRunMs;
    m_restartDelayMs =
        soon ? std::min(std::max(firstRestartDelayMs, m_restartDelayMs * 2), maxRestartDelayMs) : 0;
    m_restartTimer.start(m_restartDelayMs);
}

void EmbeddedStandin::onStartFailed(const QString& why)
{
    // Only the first failure report counts; later reports from the timer, errorOccurred or
    // finished find the phase already stopped.
    if (m_phase != Phase::starting) return;
    m_error = why;
    m_phase = Phase::stopped;
    m_startTimer.stop();
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        // Not destroyed here: this may run inside one of the process's own calls.
        m_process.release()->deleteLater();
    }
    // A failure during the first blocking start is left to startOnce; only restarts are retried
    // here.
    if (!m_restarting) return;
    if (++m_failedRestarts >= restartAttempts) {
        m_restarting = false;
        tlog(QStringLiteral("[Offline] The local backend could not be started again: ") + why);
        Q_EMIT unavailable();
        return;
    }
    // The delay doubles with each failed restart: F<<1 after the first, F<<2 after the second,
    // capped at maxRestartDelayMs. At restartAttempts failures the object emits unavailable and
    // stops trying.
    m_restartTimer.start(std::min(firstRestartDelayMs << m_failedRestarts, maxRestartDelayMs));
}

// Returns true once the child has reported both ports. interrupted is polled while waiting, and a
// true result aborts the start.
bool EmbeddedStandin::start(int timeoutMs, std::function<bool()> interrupted)
{
    if (startOnce(timeoutMs, interrupted)) return true;
    // A child that was only slow would be as slow without its file, and would lose the user's data.
    if (m_dataFile.isEmpty() || m_startTimedOut || (interrupted && interrupted())) return false;
    // The child could not start on its data file: one that keeps nothing this run, rather than no
    // backend at all.
    tlog(QStringLiteral("[Offline] The local backend did not start with its data file (") + m_error +
         QStringLiteral("); starting it without one"));
    // If the fallback fails too, the file is put back, so a later start tries it again.
    const QString file = m_dataFile;
    m_dataFile.clear();
    if (!startOnce(timeoutMs, interrupted)) {
        m_dataFile = file;
        return false;
    }
    // A success without the file is recorded as unusable storage, and the record names the file
    // that still holds the user's data.
    m_storage = Storage::unusable;
    m_storageFile = file;
    return true;
}

bool EmbeddedStandin::startOnce(int timeoutMs, const std::function<bool()>& interrupted)
{
    // Each attempt starts from stopped, and stopping also clears the ports, so the new child picks
    // fresh ones.
    stop();
    m_error.clear();
    m_startTimedOut = false;
    launch();
    QElapsedTimer timer;
    timer.start();
    // The loop blocks in steps of at most 100 ms; inside the waits, readOutput and onFinished run
    // and move the phase.
    while (m_phase == Phase::starting) {
        if (interrupted && interrupted()) {
            m_error = QStringLiteral("start-up was interrupted");
            stop();
            return false;
        }
        if (timer.elapsed() >= timeoutMs) {
            // A timeout marks the attempt so that start skips the fallback without the data file.
            m_startTimedOut = true;
            onStartFailed(QStringLiteral("the local backend did not report its port"));
            break;
        }
        QProcess* process = m_process.get();
        if (process->state() == QProcess::Starting) {
            process->waitForStarted(100);
            continue;
        }
        // Emits readyRead (readOutput) and finished (onFinished) from inside.
        if (!process->waitForReadyRead(100) && process->state() == QProcess::NotRunning &&
            m_phase == Phase::starting)
            onStartFailed(process->error() == QProcess::FailedToStart
                              ? QStringLiteral("the local backend did not start")
                              : QStringLiteral("the local backend exited early"));
    }
    // Any end other than running, whether a failure or a timeout, leaves no child behind.
    if (m_phase != Phase::running) {
        stop();
        return false;
    }
    // Supervision starts only here, so onFinished restarts only a child that reached running
    // through start.
    m_supervising = true;
    return true;
}

// Also runs from the destructor. The process is disconnected first, so the exit that stop causes
// never reaches onFinished and starts no restart.
void EmbeddedStandin::stop()
{
    m_supervising = false;
    m_restarting = false;
    m_startTimer.stop();
    m_restartTimer.stop();
    m_phase = Phase::stopped;
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            // If the child has not left within 2 s, it is killed and waited for another 2 s.
            m_process->closeWriteChannel(); // the program leaves when its input closes
            if (!m_process->waitForFinished(2000)) {
                m_process->kill();
                m_process->waitForFinished(2000);
            }
        }
        m_process.reset();
    }
    m_port = 0;
    m_socketPort = 0;
}

bool EmbeddedStandin::isRunning() const
{
    // The process state is checked as well, because the phase changes only once finished has been
    // handled.
    return m_phase == Phase::running && m_process && m_process->state() == QProcess::Running;
}

QUrl EmbeddedStandin::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl EmbeddedStandin::speechStreamUrl() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/environments/production/websocket").arg(m_socketPort));
}

void EmbeddedStandin::exportUnreachableSettings()
{
    // A closed port on this machine: every request fails at once, none leaves it.
    const QString nowhere = QStringLiteral("http://127.0.0.1:9");
    // Fresh random keys are used here, unrelated to any child's keys.
    BackendConfig::setProcessSettings({
        {QStringLiteral("TARROW_BACKEND_URL"), nowhere},
        {QStringLiteral("TARROW_BACKEND_ANON_KEY"), perRunKey()},
        {QStringLiteral("TARROW_SPEECH_URL"), nowhere + QStringLiteral("/environments/production/predict")},
        {QStringLiteral("TARROW_SPEECH_STREAM_URL"),
         QStringLiteral("ws://127.0.0.1:9/environments/production/websocket")},
        {QStringLiteral("TARROW_SPEECH_API_KEY"), perRunKey()},
        {QStringLiteral("TARROW_MIDDLEWARE_URL"), nowhere},
        {QStringLiteral("TARROW_WEB_API_URL"), nowhere + QStringLiteral("/api/v1")},
    });
    tlog(QStringLiteral("[Offline] No local backend: nothing is sent anywhere this run"));
}

void EmbeddedStandin::exportSettings() const
{
    // Inside this process only: an environment variable would reach every program it starts, and
    // a relaunch would take this run's backend (gone with this process) for a configured one.
    const QString base = baseUrl().toString();
    // The keys are the same ones each launched child gets in its environment.
    BackendConfig::setProcessSettings({
        {QStringLiteral("TARROW_BACKEND_URL"), base},
        {QStringLiteral("TARROW_BACKEND_ANON_KEY"), m_anonKey},
        {QStringLiteral("TARROW_SPEECH_URL"), base + QStringLiteral("/environments/production/predict")},
        {QStringLiteral("TARROW_SPEECH_STREAM_URL"), speechStreamUrl().toString()},
        {QStringLiteral("TARROW_SPEECH_API_KEY"), m_speechKey},
        {QStringLiteral("TARROW_MIDDLEWARE_URL"), base},
        {QStringLiteral("TARROW_WEB_API_URL"), base + QStringLiteral("/api/v1")},
        {QStringLiteral("TARROW_OFFLINE"), QStringLiteral("1")},
    });
    tlog(QStringLiteral("[Offline] Using the local backend on ") + base);
}

} // namespace tarrow
