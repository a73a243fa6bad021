// The session lock as logind tells it, from a stand-in logind on a private bus: the state at
// start and its changes.
#include "XvfbServer.h"
#include "platform/workspace/linux/X11Workspace.h"
#include "support/MissingTool.h"
#include "support/TestHelpers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <gtest/gtest.h>

namespace tarrow::test {

// The path GetSession returns for "auto", and where the session object is registered.
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_7");

class FakeLoginManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public Q_SLOTS:
    QDBusObjectPath GetSession(const QString& id)
    {
        // Any other id gets /none, where no object is registered.
        return QDBusObjectPath(id == QLatin1String("auto") ? kSessionPath : QStringLiteral("/none"));
    }
};

// LockedHint is exported read-only. Changing locked announces nothing, so the test sends
// PropertiesChanged itself.
class FakeLoginSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    bool lockedHint() const { return locked; }
    bool locked = false;
};

TEST(SessionLockTest, LockedHintIsFollowedFromLogind)
{
    DbusSession bus;
    if (!bus.start()) TARROW_MISSING_TOOL() << "no dbus-daemon";
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address()); // before anything in this process uses it
    // A separate named connection that owns org.freedesktop.login1 on the private bus.
    QDBusConnection logind = QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), "fake-logind");
    ASSERT_TRUE(logind.isConnected());
    FakeLoginManager manager;
    FakeLoginSession session;
    session.locked = true;
    // Slots are exported so GetSession can be called; the session below exports only its
    // properties.
    ASSERT_TRUE(logind.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(logind.registerObject(kSessionPath, &session, QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    // A display name no X server answers to; only the session lock is examined here.
    X11Workspace workspace(QByteArrayLiteral(":no-such-display"));
    // The initial state comes from LockedHint, which was set true above.
    EXPECT_TRUE(waitUntil([&] { return workspace.isSessionLocked(); }));

    // Updated first, so a read of the property agrees with the signal.
    session.locked = false;
    auto changed = QDBusMessage::createSignal(kSessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("PropertiesChanged"));
    // Arguments follow PropertiesChanged's order: interface, changed values, invalidated names.
    changed << QStringLiteral("org.freedesktop.login1.Session")
            << QVariantMap{{QStringLiteral("LockedHint"), false}} << QStringList();
    ASSERT_TRUE(logind.send(changed));
    EXPECT_TRUE(waitUntil([&] { return !workspace.isSessionLocked(); }));
    // Drops the named connection, so the name is free after the test.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
}

} // namespace tarrow::test

#include "SessionLockTest.moc"
