#pragma once

#include "XvfbServer.h"
#include "support/TestHelpers.h"

#include <QProcess>
#include <QStringList>

namespace tarrow::test {

// The private X server and session bus of this test process; null when they could not start.
struct X11TestEnvironment
{
    static XvfbServer* xserver;
    static DbusSession* session;
};

// The small Qt text field program the X11 tests paste into and read from.
class PasteTargetProcess
{
public:
    bool start(const QStringList& args = {}, bool accessible = false)
    {
        m_process.setProgram(QStringLiteral(PASTE_TARGET_PATH));
        m_process.setArguments(args);
        if (accessible) {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
            m_process.setProcessEnvironment(env);
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(5000)) return false;
        const QByteArray ready = readLine(10000);
        if (!ready.startsWith("ready ")) return false;
        m_window = ready.mid(6).toULongLong();
        return true;
    }
    ~PasteTargetProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) m_process.kill();
        m_process.waitForFinished(2000);
    }
    // Asks and waits, serving our own clipboard requests meanwhile (the target may read from us).
    QByteArray ask(const QByteArray& command)
    {
        m_process.write(command + "\n");
        return readLine(10000);
    }
    QString text() { return QString::fromUtf8(QByteArray::fromBase64(ask("text").mid(5))); }
    unsigned long window() const { return m_window; }
    qint64 pid() const { return m_process.processId(); }

private:
    QByteArray readLine(int timeoutMs)
    {
        if (!waitUntil([&] { return m_process.canReadLine(); }, timeoutMs)) return {};
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
    unsigned long m_window = 0;
};

} // namespace tarrow::test
