#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

namespace tarrow {

class Clock;

// Starts a new instance of this program and quits this one, with no shell in between: the new
// process gets "--wait-for-pid <our pid>" and waits for us to be gone before it starts up.
class AppRelauncher : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kQuitDelayMs = 100;
    static constexpr int kWaitForPidMs = 5000;

    // Starts program with arguments, detached; false when it could not be started.
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;
    // Shows the failure to the user (an error toast in the app).
    using FailureReporter = std::function<void(const QString& title, const QString& text)>;

    AppRelauncher(Clock& clock, Starter starter, std::function<void()> quit, FailureReporter failure,
                  QObject* parent = nullptr);

    // The real ways: QProcess::startDetached, QCoreApplication::quit.
    static Starter detachedStarter();

    // Starts the new instance; on success this one quits 0.1 s later, on failure the user is told
    // and this one keeps running.
    bool relaunch();
    // What the new instance is started with: this executable and the wait for our pid.
    static QStringList relaunchArguments(qint64 pid);

    // At start-up: with "--wait-for-pid N" (N decimal) waits up to 5 s for process N to end.
    // Any other value is ignored. Returns whether a wait took place.
    static bool waitForPreviousInstance(const QStringList& arguments, int timeoutMs = kWaitForPidMs);
    // The arguments without "--wait-for-pid" and its value (so the pid is not read as a link).
    static QStringList withoutWaitArguments(QStringList arguments);

private:
    Clock& m_clock;
    Starter m_starter;
    std::function<void()> m_quit;
    FailureReporter m_failure;
};

} // namespace tarrow
