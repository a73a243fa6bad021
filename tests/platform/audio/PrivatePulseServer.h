#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "support/TestHelpers.h"

namespace tarrow::test {

// A private headless PulseAudio for one test process: a null sink "quiet" (whose monitor must not
// count as an input), a 440 Hz sine source "tone" as the default input, and its own socket,
// runtime and home folders. PULSE_SERVER points this process (and its children) at it.
class PrivatePulseServer
{
public:
    static bool available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty();
    }

    PrivatePulseServer()
    {
        const QString root = m_dir.path();
        for (const char* sub : {"home", "runtime", "pulse"}) {
            QDir().mkpath(root + '/' + sub);
            QFile::setPermissions(root + '/' + sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QString socket = root + QStringLiteral("/native");
        QFile script(root + QStringLiteral("/server.pa"));
        if (!available() || !script.open(QIODevice::WriteOnly)) return;
        script.write(
            QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                           "load-module module-null-sink sink_name=quiet\n"
                           "load-module module-sine-source source_name=tone rate=48000 frequency=440\n"
                           "set-default-source tone\n")
                .arg(socket)
                .toUtf8());
        script.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/pulse"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // As root PulseAudio refuses a per-user server unless told --system=false; no pid file, no
        // shared memory and no session bus keep it inside its own folders.
        m_server.start(QStandardPaths::findExecutable(QStringLiteral("pulseaudio")),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                        QStringLiteral("--system=false"), QStringLiteral("--use-pid-file=false"),
                        QStringLiteral("--disable-shm=true"), QStringLiteral("--log-target=stderr"),
                        QStringLiteral("--log-level=error"), QStringLiteral("-F"), script.fileName()});
        qputenv("PULSE_SERVER", "unix:" + socket.toUtf8());
        m_ready = m_server.waitForStarted() && waitUntil([&] { return QFile::exists(socket); }, 10000);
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
    bool ready() const { return m_ready; }

    static int pactl(const QStringList& args) { return QProcess::execute(QStringLiteral("pactl"), args); }
    static QString pactlOutput(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("pactl"), args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private:
    QTemporaryDir m_dir{QStringLiteral("/tmp/tpa-XXXXXX")};
    QProcess m_server;
    bool m_ready = false;
};

} // namespace tarrow::test
