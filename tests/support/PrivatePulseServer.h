#pragma once

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace tarrow::test {

// The sound servers a desktop runs: the PulseAudio daemon, or PipeWire with WirePlumber and its
// pulse server (what most current desktops run).
enum class SoundServer { PulseAudio, PipeWire };

inline const char* soundServerName(SoundServer server)
{
    return server == SoundServer::PulseAudio ? "PulseAudio" : "PipeWire";
}

// For parameterised tests: the twin of a test body on each server.
inline std::string soundServerTestName(const testing::TestParamInfo<SoundServer>& info)
{
    return soundServerName(info.param);
}

// A headless sound server of the test's own, spoken to over the pulse protocol: a native socket
// and private home, runtime and pulse folders, no autospawn, no pid file, no shared memory.
// `modules` is the rest of its start-up script (sinks, sources, defaults), one pactl command a
// line. PULSE_SERVER points this process and its children at it; with ExportAll the private HOME
// and runtime folders are exported too, for tests whose children keep files in $XDG_RUNTIME_DIR.
//
// PulseAudio runs the script itself, on no session bus. PipeWire gets a session bus of its own
// (WirePlumber needs one), WirePlumber without device, camera, Bluetooth or portal monitors (so it
// never touches the machine's hardware), and the script through pactl once WirePlumber is up.
class PrivatePulseServer
{
public:
    enum class Export { ServerOnly, ExportAll };

    static bool available(SoundServer server = SoundServer::PulseAudio)
    {
        QStringList programs{QStringLiteral("pactl")};
        if (server == SoundServer::PulseAudio)
            programs << QStringLiteral("pulseaudio");
        else
            programs << QStringLiteral("pipewire") << QStringLiteral("wireplumber")
                     << QStringLiteral("pipewire-pulse") << QStringLiteral("dbus-daemon");
        for (const QString& program : programs)
            if (QStandardPaths::findExecutable(program).isEmpty()) return false;
        return true;
    }

    explicit PrivatePulseServer(QString modules, Export exported = Export::ServerOnly,
                                SoundServer server = SoundServer::PulseAudio)
        : m_modules(std::move(modules)), m_export(exported), m_kind(server)
    {
    }

    ~PrivatePulseServer() { stopAll(); }

    SoundServer kind() const { return m_kind; }

    // Starts the server and waits until it answers; false when it does not.
    bool start()
    {
        if (!available(m_kind) || !m_dir.isValid()) return false;
        for (const char* sub : {"home", "runtime", "pulse", "config", "state"}) {
            QDir().mkpath(path(sub));
            QFile::setPermissions(path(sub), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        if (m_kind == SoundServer::PipeWire) return startPipeWire();
        QFile script(path("server.pa"));
        if (!script.open(QIODevice::WriteOnly)) return false;
        script.write(QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n")
                         .arg(socket())
                         .toUtf8());
        script.write(m_modules.toUtf8());
        script.close();

        exportEnvironment();
        QProcess& server = newProcess();
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // As root PulseAudio refuses a per-user server unless told --system=false. No real-time
        // scheduling: on a busy machine the kernel kills a real-time thread that overruns its CPU
        // limit, and the server would vanish silently under a test.
        server.start(QStandardPaths::findExecutable(QStringLiteral("pulseaudio")),
                     {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                      QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                      QStringLiteral("--system=false"), QStringLiteral("--use-pid-file=false"),
                      QStringLiteral("--realtime=false"), QStringLiteral("--high-priority=false"),
                      QStringLiteral("--disable-shm=true"), QStringLiteral("--log-target=stderr"),
                      QStringLiteral("--log-level=error"), QStringLiteral("-F"), script.fileName()});
        m_ready = server.waitForStarted(kProgramStartMs) && answers();
        return m_ready;
    }

    bool ready() const { return m_ready; }
    // The process that serves the pulse protocol, e.g. to pause it with SIGSTOP.
    qint64 processId() const { return m_processes.empty() ? 0 : m_processes.back()->processId(); }
    // Kills the server outright and starts a fresh one on the same socket, as after a crash.
    bool restart()
    {
        for (auto& process : m_processes) {
            process->kill();
            process->waitForFinished(5000);
        }
        m_processes.clear();
        QFile::remove(socket());
        m_ready = false;
        return start();
    }
    QString path(const char* sub) const { return m_dir.filePath(QString::fromLatin1(sub)); }
    // PipeWire's pulse server keeps its socket in the pulse runtime folder.
    QString socket() const
    {
        return path(m_kind == SoundServer::PipeWire ? "pulse" : "runtime") + QStringLiteral("/native");
    }
    const QProcessEnvironment& environment() const { return m_env; }
    // Points this process at this server again, e.g. after a test started another one.
    void use() const
    {
        QStringList exported{QStringLiteral("PULSE_SERVER")};
        if (m_export == Export::ExportAll)
            exported << QStringLiteral("HOME") << QStringLiteral("XDG_RUNTIME_DIR")
                     << QStringLiteral("PULSE_RUNTIME_PATH");
        for (const QString& key : exported)
            qputenv(key.toUtf8().constData(), m_env.value(key).toUtf8());
    }

    // Its exit status; what it prints (server info, module numbers) is not the test's output.
    static int pactl(const QStringList& args)
    {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("pactl"), args);
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(2000);
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    static QString pactlOutput(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("pactl"), args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private:
    void exportEnvironment()
    {
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), path("home"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        m_env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), path("pulse"));
        m_env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket());
        // What the server keeps (stream volumes, defaults) stays with it, not with the test's own folders.
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        m_env.insert(QStringLiteral("XDG_STATE_HOME"), path("state"));
        m_env.remove(QStringLiteral("DISPLAY"));
        m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        use();
    }

    QProcess& newProcess()
    {
        m_processes.push_back(std::make_unique<QProcess>());
        m_processes.back()->setProcessEnvironment(m_env);
        return *m_processes.back();
    }

    bool answers()
    {
        return waitUntil([&] { return QFile::exists(socket()) && pactl({QStringLiteral("info")}) == 0; },
                         kProgramStartMs);
    }

    bool startPipeWire()
    {
        // WirePlumber without the monitors that would open the machine's devices or need a portal
        // (set after the stock settings, before they are acted on).
        const QString lua = path("config") + QStringLiteral("/wireplumber");
        for (const auto& [folder, text] :
             {std::pair{"/main.lua.d", "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\n"
                                       "libcamera_monitor.enabled = false\n"
                                       "default_access.properties[\"enable-flatpak-portal\"] = false\n"},
              std::pair{"/bluetooth.lua.d", "bluez_monitor.enabled = false\n"}}) {
            QDir().mkpath(lua + QLatin1String(folder));
            QFile file(lua + QLatin1String(folder) + QStringLiteral("/51-private-test.lua"));
            if (!file.open(QIODevice::WriteOnly)) return false;
            file.write(text);
        }
        exportEnvironment();
        m_env.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), path("runtime"));
        QProcess& bus = newProcess();
        bus.start(QStringLiteral("dbus-daemon"),
                  {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!bus.waitForStarted(kProgramStartMs) ||
            !waitUntil([&] { return bus.canReadLine(); }, kProgramStartMs))
            return false;
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QString::fromLatin1(bus.readLine().trimmed()));
        // Their warnings about the missing session services go to a file, not the test's output.
        for (const char* program : {"pipewire", "wireplumber", "pipewire-pulse"}) {
            QProcess& process = newProcess();
            process.setStandardOutputFile(path("home") +
                                          QStringLiteral("/%1.log").arg(QLatin1String(program)));
            process.setStandardErrorFile(path("home") + QStringLiteral("/%1.log").arg(QLatin1String(program)),
                                         QIODevice::Append);
            process.start(QString::fromLatin1(program), {});
            if (!process.waitForStarted(kProgramStartMs)) return false;
            if (QByteArray(program) == "pipewire" &&
                !waitUntil([&] { return QFile::exists(path("runtime") + QStringLiteral("/pipewire-0")); },
                           kProgramStartMs))
                return false;
        }
        // Streams are linked only once WirePlumber runs: it is a client of the server by then.
        if (!answers() || !waitUntil(
                              [] {
                                  return pactlOutput({QStringLiteral("list"), QStringLiteral("clients")})
                                      .contains(QStringLiteral("WirePlumber"));
                              },
                              kProgramStartMs))
            return false;
        for (const QString& line : m_modules.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (pactl(line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) != 0) return false;
        m_ready = true;
        return true;
    }

    void stopAll()
    {
        // The pulse server first, the session bus last.
        for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
            QProcess& process = **it;
            if (process.state() == QProcess::NotRunning) continue;
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(2000);
            }
        }
        m_processes.clear();
    }

    QString m_modules;
    Export m_export;
    SoundServer m_kind;
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/tarrow-pulse-XXXXXX")};
    std::vector<std::unique_ptr<QProcess>> m_processes; // in start order; the last serves the socket
    QProcessEnvironment m_env;
    bool m_ready = false;
};

} // namespace tarrow::test
