#pragma once

#include "PulseConnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

namespace tarrow::ducker::test {

// A headless PulseAudio of the test's own: one null sink, a native socket in a private runtime folder,
// private HOME and runtime paths, no autospawn. The test process and the children it starts talk to
// it through PULSE_SERVER.
class PrivatePulseServer
{
public:
    static bool available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty();
    }

    bool start()
    {
        if (!m_dir.isValid()) return false;
        for (const char* sub : {"home", "runtime", "pulse"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile script(path("server.pa"));
        if (!script.open(QIODevice::WriteOnly)) return false;
        script.write("load-module module-null-sink sink_name=tarrow_test_sink\n"
                     "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                     socket().toUtf8() + "\n");
        script.close();

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), path("home"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        m_env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), path("pulse"));
        m_env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket());
        m_env.remove(QStringLiteral("DISPLAY"));
        for (const QString& key : {QStringLiteral("HOME"), QStringLiteral("XDG_RUNTIME_DIR"),
                                   QStringLiteral("PULSE_RUNTIME_PATH"), QStringLiteral("PULSE_SERVER")})
            qputenv(key.toUtf8().constData(), m_env.value(key).toUtf8());

        m_server.setProcessEnvironment(m_env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs as root here: --system=false keeps it a per-user daemon.
        m_server.start(QStringLiteral("pulseaudio"),
                       {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--system=false",
                        "--log-level=error", "-F", path("server.pa")});
        if (!m_server.waitForStarted(5000)) return false;
        for (int i = 0; i < 100; ++i) {
            if (QFile::exists(socket())) {
                PulseConnection probe;
                if (probe.connected()) return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    ~PrivatePulseServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000)) {
                m_server.kill();
                m_server.waitForFinished();
            }
        }
    }

    QString path(const char* sub) const { return m_dir.filePath(QString::fromLatin1(sub)); }
    QString socket() const { return path("runtime") + QStringLiteral("/native"); }
    const QProcessEnvironment& environment() const { return m_env; }
    QString recordFolder() const { return path("runtime") + QStringLiteral("/tarrow-ducker"); }

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/tarrow-pulse-XXXXXX")};
    QProcess m_server;
    QProcessEnvironment m_env;
};

} // namespace tarrow::ducker::test
