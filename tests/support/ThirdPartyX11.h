#pragma once

// Third-party X clients for tests on a private X server: openbox as the window manager and Tk's
// wish as the focused application (a text field that records every key press it gets).

#include "support/TestHelpers.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace tarrow::test {

inline bool hasPrograms(const QStringList& names)
{
    for (const QString& name : names)
        if (QStandardPaths::findExecutable(name).isEmpty()) return false;
    return true;
}

inline QProcessEnvironment environmentFor(const QByteArray& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    return env;
}

// Runs an X client to its end (xdotool, xclip...); its standard output, none when it failed.
inline std::optional<QByteArray> runX11Client(const QByteArray& display, const QString& program,
                                              const QStringList& args, int timeoutMs = 10000)
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(display));
    process.start(program, args);
    // The event loop keeps running: the client may be reading a selection this process owns.
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return process.readAllStandardOutput();
}

// A child process ended when this object goes.
class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.closeWriteChannel();
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) m_process.kill();
        m_process.waitForFinished(1000);
    }
    qint64 pid() const { return m_process.processId(); }

protected:
    QProcess m_process;
};

// openbox, ready once it has announced itself on the root window.
class Openbox : public ChildProcess
{
public:
    bool start(const QByteArray& display)
    {
        m_process.setProcessEnvironment(environmentFor(display));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_process.waitForStarted(5000)) return false;
        return waitUntil(
            [&] {
                const auto out =
                    runX11Client(display, QStringLiteral("xprop"),
                                 {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
                return out && out->contains("window id");
            },
            15000);
    }
};

// wish with a focused text widget. Answers on stdin/stdout:
//   "text"  -> "text:<base64 of the widget's UTF-8 text>"
//   "keys"  -> "keys:<space-separated keysyms of every key press, with C-/S- for Control/Shift>"
//   "focus" -> "focus:<1 when the widget has the keyboard focus>"
//   "settle" -> "settled" once every event Tk has received is handled
class WishTarget : public ChildProcess
{
public:
    bool start(const QByteArray& display, const QString& title = QStringLiteral("Wish target"))
    {
        if (!m_script.open()) return false;
        m_script.write(R"TCL(
wm title . [lindex $argv 0]
wm geometry . 400x120+0+0
text .t -width 40 -height 4
pack .t
set keys {}
bind .t <KeyPress> {+
    set k %K
    if {%s & 1} { set k "S-$k" }
    if {%s & 4} { set k "C-$k" }
    lappend keys $k
}
proc answer {line} {
    switch -- $line {
        text { puts "text:[binary encode base64 [encoding convertto utf-8 [.t get 1.0 end-1c]]]" }
        keys { puts "keys:$::keys" }
        focus { puts "focus:[expr {[focus] eq ".t"}]" }
        refocus { focus -force .t; update; puts "refocused" }
        settle { update; puts "settled" }
        default { puts "unknown:$line" }
    }
    flush stdout
}
fconfigure stdin -blocking 0 -buffering line
fileevent stdin readable {
    if {[gets stdin line] >= 0} { answer $line } elseif {[eof stdin]} { exit 0 }
}
update
focus -force .t
puts "ready [wm frame .]"
flush stdout
)TCL");
        m_script.flush();
        m_process.setProcessEnvironment(environmentFor(display));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("wish"), {m_script.fileName(), title});
        if (!m_process.waitForStarted(5000)) return false;
        const QByteArray ready = readLine(15000);
        if (!ready.startsWith("ready ")) return false;
        m_frame = ready.mid(6).toULongLong(nullptr, 0);
        // A focus forced before the window was mapped (a busy X server) is lost: forced again.
        return waitUntil(
            [&] {
                if (ask("focus") == "focus:1") return true;
                ask("refocus");
                return false;
            },
            10000);
    }
    QByteArray ask(const QByteArray& command)
    {
        m_process.write(command + "\n");
        return readLine(10000);
    }
    QString text() { return QString::fromUtf8(QByteArray::fromBase64(ask("text").mid(5))); }
    QStringList keys() { return QString::fromLatin1(ask("keys").mid(5)).split(' ', Qt::SkipEmptyParts); }
    unsigned long frame() const { return m_frame; }

private:
    QByteArray readLine(int timeoutMs)
    {
        if (!waitUntil([&] { return m_process.canReadLine(); }, timeoutMs)) return {};
        return m_process.readLine().trimmed();
    }
    QTemporaryFile m_script;
    unsigned long m_frame = 0;
};

} // namespace tarrow::test
