#pragma once

#include "support/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tarrow::test {

// A headless PulseAudio of the test's own: a native socket and private home, runtime and pulse
// folders, no autospawn, no pid file, no shared memory, no session bus. `modules` is the rest of
// its start-up script (sinks, sources, defaults). PULSE_SERVER points this process and its
// children at it; with ExportAll the private HOME and runtime folders are exported too, for tests
// whose children keep files in $XDG_RUNTIME_DIR.
class PrivatePulseServer
{
public:
    enum class Export { ServerOnly, ExportAll };

    static bool available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty();
    }

    explicit PrivatePulseServer(QString modules, Export exported = Export::ServerOnly)
        : m_modules(std::move(modules)), m_export(exported)
    {
    }

    ~PrivatePulseServer()
    {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(2000);
        }
    }

    // Starts the server and waits until it answers; false when it does not.
    bool start()
    {
        if (!available() || !m_dir.isValid()) return false;
        for (const char* sub : {"home", "runtime", "pulse"}) {
            QDir().mkpath(path(sub));
            QFile::setPermissions(path(sub), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QFile script(path("server.pa"));
        if (!script.open(QIODevice::WriteOnly)) return false;
        script.write(QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n")
                         .arg(socket())
                         .toUtf8());
        script.write(m_modules.toUtf8());
        script.close();

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), path("home"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        m_env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), path("pulse"));
        m_env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket());
        m_env.remove(QStringLiteral("DISPLAY"));
        m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QStringList exported{QStringLiteral("PULSE_SERVER")};
        if (m_export == Export::ExportAll)
            exported << QStringLiteral("HOME") << QStringLiteral("XDG_RUNTIME_DIR")
                     << QStringLiteral("PULSE_RUNTIME_PATH");
        for (const QString& key : exported)
            qputenv(key.toUtf8().constData(), m_env.value(key).toUtf8());

        m_server.setProcessEnvironment(m_env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // As root PulseAudio refuses a per-user server unless told --system=false.
        m_server.start(QStandardPaths::findExecutable(QStringLiteral("pulseaudio")),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                        QStringLiteral("--system=false"), QStringLiteral("--use-pid-file=false"),
                        QStringLiteral("--disable-shm=true"), QStringLiteral("--log-target=stderr"),
                        QStringLiteral("--log-level=error"), QStringLiteral("-F"), script.fileName()});
        m_ready =
            m_server.waitForStarted(5000) &&
            waitUntil([&] { return QFile::exists(socket()) && pactl({QStringLiteral("info")}) == 0; }, 10000);
        return m_ready;
    }

    bool ready() const { return m_ready; }
    // The server's process id, e.g. to pause it with SIGSTOP.
    qint64 processId() const { return m_server.processId(); }
    // Kills the server outright and starts a fresh one on the same socket, as after a crash.
    bool restart()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
        QFile::remove(socket());
        m_ready = false;
        return start();
    }
    QString path(const char* sub) const { return m_dir.filePath(QString::fromLatin1(sub)); }
    QString socket() const { return path("runtime") + QStringLiteral("/native"); }
    const QProcessEnvironment& environment() const { return m_env; }

    static int pactl(const QStringList& args) { return QProcess::execute(QStringLiteral("pactl"), args); }
    static QString pactlOutput(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("pactl"), args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private:
    QString m_modules;
    Export m_export;
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/tarrow-pulse-XXXXXX")};
    QProcess m_server;
    QProcessEnvironment m_env;
    bool m_ready = false;
};

} // namespace tarrow::test
