#pragma once

// A session bus of the test's own, with an unlocked login keyring on it when asked, so nothing a
// program under test asks of D-Bus or the Secret Service reaches another session.

#include "support/TestHelpers.h"
#include "support/ThirdPartyX11.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace tarrow::test {

class SessionBus : public ChildProcess
{
public:
    bool start()
    {
        m_process.start(QStringLiteral("dbus-daemon"),
                        {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!m_process.waitForStarted(5000)) return false;
        if (!waitUntil([&] { return m_process.canReadLine(); }, 5000)) return false;
        m_address = QString::fromLatin1(m_process.readLine().trimmed());
        return !m_address.isEmpty();
    }
    // An unlocked login keyring on this bus, as a desktop session has: without it the keyring asks
    // for a new password in a window of its own the moment the program stores the sign-in.
    bool unlockKeyring()
    {
        QProcess keyring;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        keyring.setProcessEnvironment(env);
        keyring.setStandardOutputFile(QProcess::nullDevice());
        keyring.start(QStringLiteral("gnome-keyring-daemon"), {"--unlock", "--components=secrets"});
        if (!keyring.waitForStarted(5000)) return false;
        keyring.write("walk");
        keyring.closeWriteChannel();
        return keyring.waitForFinished(10000) && keyring.exitCode() == 0;
    }
    QString address() const { return m_address; }

private:
    QString m_address;
};

} // namespace tarrow::test
