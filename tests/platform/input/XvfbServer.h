/*
 * Runs a private Xvfb server for one test and lets the test launch X clients against it. start()
 * launches the server and blocks until it has written its display number, which becomes the ":N"
 * name returned by display(). run() starts a separate client process with DISPLAY set to that
 * name. The destructor stops the server. start() must succeed before display() or run() are used,
 * because until then the stored display name is empty.
 */
#pragma once

#include "support/TestHelpers.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace tarrow::test {

// A private X server for one test: Xvfb picks a free display number itself (-displayfd) and is
// killed when the object goes.
class XvfbServer
{
public:
    // Only looks Xvfb up on the PATH, so tests can skip before trying start().
    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

    // The default screen is 640 by 480 pixels at 24 bits of depth.
    bool start(const QString& screen = QStringLiteral("640x480x24"))
    {
        m_process.setProgram(QStringLiteral("Xvfb"));
        // With -displayfd 1 the server chooses a free display itself and writes the number to
        // descriptor 1 (standard output). -nolisten tcp keeps it on local connections.
        m_process.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                                QStringLiteral("0"), screen});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(kProgramStartMs)) return false;
        QByteArray out;
        // The number can arrive in pieces, so reading goes on until a newline. Each wait may take
        // up to kProgramStartMs, and a timeout returns false with the server still left to the
        // destructor.
        while (!out.contains('\n')) {
            if (!m_process.waitForReadyRead(kProgramStartMs)) return false;
            out += m_process.readAllStandardOutput();
        }
        // For example, an output of "99\n" gives ":99".
        m_display = ':' + out.trimmed();
        return true;
    }

    // terminate() asks the server to exit. After 3 seconds kill() forces it, and the last wait
    // collects the ended process.
    ~XvfbServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

    // This is empty until start() has read the number.
    QByteArray display() const { return m_display; }

    // Runs an X client (xdotool, setxkbmap) against this server; true when it exited with 0.
    bool run(const QString& program, const QStringList& args) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Before start() this would set DISPLAY to an empty value.
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        process.setProcessEnvironment(env);
        process.start(program, args);
        // Returns false on a 10 second timeout, a crash or any nonzero exit code.
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QByteArray m_display;
};

} // namespace tarrow::test
