/*
 * Relaunches the program. relaunch starts a detached copy with --wait-for-pid and this pid, then
 * quits shortly after. At start-up the copy calls waitForPreviousInstance, which polls until that
 * pid has ended. The helpers check the pid text and test process state through kill and /proc.
 */
#include "ui/onboarding/AppRelauncher.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace tarrow {

namespace {

bool isDecimalPid(const QString& text, qint64* pid)
{
    // Accepts at most ten digits, so signs, spaces and hex are refused; 0, 1 and values above
    // 0x7fffffff fail too. For example, "4242" passes and "-7" fails.
    if (text.isEmpty() || text.size() > 10) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value <= 1 || value > 0x7fffffff) return false;
    *pid = value;
    return true;
}

// Gone, or a zombie waiting for its parent to reap it.
bool processEnded(qint64 pid)
{
    // Signal 0 only probes for the process: ESRCH means no such process.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    // The state letter comes after the last ')' and a space, because the command name in
    // parentheses may itself contain ')'; 'Z' means zombie. A stat file that cannot be read counts
    // as still running.
    const int close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'Z';
}

} // namespace

AppRelauncher::AppRelauncher(Clock& clock, Starter starter, std::function<void()> quit,
                             FailureReporter failure, QObject* parent)
    : QObject(parent), m_clock(clock), m_starter(std::move(starter)), m_quit(std::move(quit)),
      m_failure(std::move(failure))
{
}

AppRelauncher::Starter AppRelauncher::detachedStarter()
{
    return [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
}

QStringList AppRelauncher::relaunchArguments(qint64 pid)
{
    return {QStringLiteral("--wait-for-pid"), QString::number(pid)};
}

bool AppRelauncher::relaunch()
{
    // The executable's path goes to the new process as its program, never through a shell, so
    // quotes or $(...) in the install folder are just characters of a file name.
    const QString program = QCoreApplication::applicationFilePath();
    // An empty starter counts as a failed start.
    const bool started =
        m_starter && m_starter(program, relaunchArguments(QCoreApplication::applicationPid()));
    if (!started) {
        tlog(QStringLiteral("Relaunch failed: could not start ") + program);
        if (m_failure)
            m_failure(QStringLiteral("Restart Failed"),
                      QStringLiteral("Tarrow could not restart itself. Please quit and open it again."));
        return false;
    }
    // The quit goes through the Clock kQuitDelayMs later, so relaunch returns true before quit
    // runs.
    m_clock.singleShot(kQuitDelayMs, this, [this] {
        if (m_quit) m_quit();
    });
    return true;
}

QStringList AppRelauncher::withoutWaitArguments(QStringList arguments)
{
    const int at = arguments.indexOf(QStringLiteral("--wait-for-pid"));
    // Removes the first flag and the value after it, or just the flag when it is last:
    // ["--wait-for-pid", "42", "x"] gives ["x"].
    if (at >= 0) arguments.remove(at, at + 1 < arguments.size() ? 2 : 1);
    return arguments;
}

bool AppRelauncher::waitForPreviousInstance(const QStringList& arguments, int timeoutMs)
{
    const int at = arguments.indexOf(QStringLiteral("--wait-for-pid"));
    if (at < 0 || at + 1 >= arguments.size()) return false;
    qint64 pid = 0;
    if (!isDecimalPid(arguments.at(at + 1), &pid)) return false;
    if (pid == QCoreApplication::applicationPid()) return false;
    QElapsedTimer timer;
    timer.start();
    // Polls every 20 ms and returns true even when the timeout ends the wait with the process
    // still alive.
    while (!processEnded(pid) && timer.elapsed() < timeoutMs)
        QThread::msleep(20);
    return true;
}

} // namespace tarrow
