#pragma once

#include "XvfbServer.h"
#include "support/TestHelpers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStringList>

namespace tarrow::test {

// The private X server and session bus of this test process; null when they could not start.
struct X11TestEnvironment
{
    static XvfbServer* xserver;
    static DbusSession* session;
};

// Marks the window as the active one, as a window manager would; with focus, gives it the keyboard too.
void markActive(const QByteArray& display, unsigned long window, bool focus = false);

// The desktop's accessibility switch on the session bus (org.a11y.Status.IsEnabled).
inline bool isDesktopAccessibilityOn()
{
    auto call = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                               "org.freedesktop.DBus.Properties", "Get");
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    return !reply.arguments().isEmpty() && reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

// As on a fresh desktop session, where nothing has asked for accessibility yet.
inline bool turnDesktopAccessibilityOff()
{
    auto call = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                               "org.freedesktop.DBus.Properties", "Set");
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
         << QVariant::fromValue(QDBusVariant(false));
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

// How long a helper program may take to answer, once started (kProgramStartMs bounds its start): a
// bound for a wait that has failed, never the expected time. On a loaded machine the GTK field's
// start (under a second of CPU for Python and GTK, plus the accessibility bus the session bus
// starts for it) took over 15 s.
constexpr int kProgramAnswerMs = 30000;

// A helper program driven over stdin/stdout: it says "ready <window> ..." once its window is shown,
// then answers one line per command.
class TargetProcess
{
public:
    TargetProcess(const TargetProcess&) = delete;
    TargetProcess& operator=(const TargetProcess&) = delete;
    ~TargetProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) m_process.kill();
        m_process.waitForFinished(2000);
    }
    unsigned long window() const { return m_window; }

protected:
    TargetProcess() = default;
    // The words of the ready line; empty when the program did not start or never said it was ready.
    QList<QByteArray> launch(const QString& program, const QStringList& args, bool accessible)
    {
        m_process.setProgram(program);
        m_process.setArguments(args);
        if (accessible) {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
            m_process.setProcessEnvironment(env);
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(kProgramStartMs)) return {};
        const QList<QByteArray> ready = readLine(kProgramStartMs).split(' ');
        if (ready.size() < 2 || ready[0] != "ready") return {};
        m_window = ready[1].toULongLong();
        return ready;
    }
    // Asks and waits, serving our own clipboard requests meanwhile (the target may read from us).
    QByteArray askLine(const QByteArray& command)
    {
        m_process.write(command + "\n");
        return readLine(kProgramAnswerMs);
    }
    qint64 processId() const { return m_process.processId(); }

private:
    QByteArray readLine(int timeoutMs)
    {
        if (!waitUntil([&] { return m_process.canReadLine(); }, timeoutMs)) return {};
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
    unsigned long m_window = 0;
};

// The small Qt text field program the X11 tests paste into and read from.
class PasteTargetProcess : public TargetProcess
{
public:
    bool start(const QStringList& args = {}, bool accessible = false)
    {
        return !launch(QStringLiteral(PASTE_TARGET_PATH), args, accessible).isEmpty();
    }
    QByteArray ask(const QByteArray& command) { return askLine(command); }
    QString text() { return QString::fromUtf8(QByteArray::fromBase64(ask("text").mid(5))); }
    qint64 pid() const { return processId(); }
};

#ifdef GTK_TEXT_TARGET_PATH
// The same kind of field in GTK 3 (GtkTextTarget.py), whose accessibility counts code points.
class GtkTextTargetProcess : public TargetProcess
{
public:
    // False when Debian's python3 or its GTK bindings are missing (another python3 may come first on PATH).
    static bool available()
    {
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Gtk', '3.0')")});
        return probe.waitForFinished(kProgramStartMs) && probe.exitStatus() == QProcess::NormalExit &&
               probe.exitCode() == 0;
    }
    bool start(const QStringList& args = {})
    {
        return !launch(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(GTK_TEXT_TARGET_PATH)} + args, false)
                    .isEmpty();
    }
    qint64 pid() const { return processId(); }
};
#endif

} // namespace tarrow::test
