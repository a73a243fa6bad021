/*
 * Tests the Linux system pieces with real tools, reporting any missing one through
 * TARROW_MISSING_TOOL. XdgAutostartLoginItem entries are written, checked by desktop-file-validate
 * and removed, and Exec escaping, entries switched off by the desktop and failing registrations
 * are checked directly. LogindLidSensor reads LidClosed from the FakeLogind objects in
 * FakeLogind.h, exported on a private dbus-daemon with a fresh service per case. LinuxPermissions
 * is checked over SimAccessibility, SimAudioHardware and an Xvfb display chosen through DISPLAY.
 */
#include "FakeLogind.h"
#include "desktop/XvfbServer.h"
#include "platform/accessibility/sim/SimAccessibility.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/system/linux/LinuxPermissions.h"
#include "platform/system/linux/LogindLidSensor.h"
#include "platform/system/linux/XdgAutostartLoginItem.h"

#include "support/MissingTool.h"
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// The result of one validator run; it holds exitCode -1 and empty output when the run did not
// finish.
struct Validation
{
    int exitCode = -1;
    QString output;
};

Validation validate(const QString& file)
{
    QProcess p;
    // Channels are merged so warnings from either stream land in output, which the test requires
    // to be empty.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("desktop-file-validate"), {file});
    // A validator that fails to start or runs past 20 seconds yields the default Validation, whose
    // -1 fails the exit-code check.
    if (!p.waitForFinished(20000)) return {};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

} // namespace

TEST(XdgAutostart, WritesAnEntryTheValidatorAcceptsAndRemovesIt)
{
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
        TARROW_MISSING_TOOL() << "desktop-file-validate (desktop-file-utils) is not installed";
    QTemporaryDir dir;
    // Spaces, quotes, a dollar, a backslash and a percent sign in the path all need escaping.
    const QStringList executables = {"/opt/tarrow/bin/TarrowMac", "/home/a b/My \"Apps\"/$x\\y%z/TarrowMac"};
    for (const QString& exe : executables) {
        SCOPED_TRACE(exe.toStdString());
        const QString autostart = dir.filePath("config/autostart");
        // The entry's file name comes from the application id, here com.tarrow.TarrowMac.desktop
        // inside the autostart folder.
        XdgAutostartLoginItem item(autostart, XdgAutostartLoginItem::defaultApplicationId(), exe);
        EXPECT_FALSE(item.isEnabled());
        // An empty string means success; any other value is the error text, which the failure test
        // below relies on.
        ASSERT_EQ(item.registerItem(), QString());
        EXPECT_EQ(item.filePath(), autostart + "/com.tarrow.TarrowMac.desktop");
        EXPECT_TRUE(item.isEnabled());
        const Validation v = validate(item.filePath());
        EXPECT_EQ(v.exitCode, 0) << v.output.toStdString();
        EXPECT_TRUE(v.output.trimmed().isEmpty()) << "no warnings either: " << v.output.toStdString();

        EXPECT_EQ(item.registerItem(), QString()) << "registering again rewrites the entry";
        EXPECT_EQ(item.unregisterItem(), QString());
        EXPECT_FALSE(QFile::exists(item.filePath()));
        EXPECT_EQ(item.unregisterItem(), QString()) << "an absent entry counts as removed";
        EXPECT_FALSE(item.isEnabled());
    }
}

TEST(XdgAutostart, ExecArgumentsAreQuotedThenEscapedAsAStringValue)
{
    // Each case pairs a raw argument with its expected Exec value. The argument is wrapped in
    // double quotes, with a backslash before any double quote, dollar, backtick or backslash. Then
    // each backslash is doubled again as a string value, and each percent is doubled. For example,
    // /a\b becomes "/a\\b" and then "/a\\\\b".
    const struct
    {
        const char* argument;
        const char* escaped;
    } cases[] = {
        {"/usr/bin/app", R"("/usr/bin/app")"}, {"/a b/app", R"("/a b/app")"}, {"/a\"b", R"("/a\\"b")"},
        {"/a$b`c", R"("/a\\$b\\`c")"},         {"/a\\b", R"("/a\\\\b")"},     {"/100%", R"("/100%%")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XdgAutostartLoginItem::escapeExecArgument(QString::fromUtf8(c.argument)),
                  QString::fromUtf8(c.escaped))
            << c.argument;
}

TEST(XdgAutostart, AnEntryTheDesktopSwitchedOffIsNotEnabled)
{
    QTemporaryDir dir;
    XdgAutostartLoginItem item(dir.path(), "app", "/usr/bin/app");
    // The file is truncated and rewritten for each line, so each case holds only its own switch.
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        QFile f(item.filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\nName=App\nExec=app\n");
        f.write(line);
        f.write("\n");
        f.close();
        EXPECT_FALSE(item.isEnabled()) << line;
    }
}

TEST(XdgAutostart, AnUnwritableFolderOrARelativeBinaryFails)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("autostart"));
    // A regular file with the folder's name makes the folder impossible to create, so registration
    // must return error text and leave the item disabled.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    XdgAutostartLoginItem blocked(dir.filePath("autostart"), "app", "/usr/bin/app");
    EXPECT_FALSE(blocked.registerItem().isEmpty());
    EXPECT_FALSE(blocked.isEnabled());

    // A relative binary path is refused before any file is written.
    XdgAutostartLoginItem relative(dir.filePath("ok"), "app", "bin/app");
    EXPECT_FALSE(relative.registerItem().isEmpty());
    EXPECT_FALSE(QFile::exists(relative.filePath()));
}

// --- logind's lid, answered by a fake login1 service on a private bus ---

namespace {

// A private dbus-daemon; its address is handed to the sensor.
class PrivateBus
{
public:
    PrivateBus()
    {
        // --print-address=1 makes the daemon print its address on stdout, and tmpdir puts its
        // socket in the temporary directory.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {"--session", "--nofork", "--nopidfile", "--print-address=1",
                        "--address=unix:tmpdir=" + m_dir.path()});
        if (!m_daemon.waitForStarted(5000)) return;
        // Waits up to about 100 × 100 ms for that first line. If the daemon never starts or never
        // prints, the address stays empty, which the test asserts against.
        for (int i = 0; i < 100 && !m_daemon.canReadLine(); ++i)
            m_daemon.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    const QString& address() const { return m_address; }

private:
    // Declared before m_daemon, so the socket directory is removed only after the daemon has been
    // stopped.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

// The service runs on its own thread: the sensor's blocking call waits on the main one.
class FakeLogind
{
public:
    FakeLogind(const QString& address, std::unique_ptr<QObject> manager) : m_manager(std::move(manager))
    {
        m_thread.start();
        // The manager object is moved before it is exported, so its properties are read on
        // m_thread.
        m_manager->moveToThread(&m_thread);
        // Each instance gets a fresh connection name from s_count, so connectToBus opens a new
        // connection instead of returning an earlier one with the same name.
        m_connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("fake-login1-%1").arg(++s_count)));
        m_connection->registerObject(QStringLiteral("/org/freedesktop/login1"), m_manager.get(),
                                     QDBusConnection::ExportAllProperties);
        // False when the name cannot be taken, for example while an earlier instance still owns
        // it; the test checks this for each case.
        m_registered = m_connection->registerService(QStringLiteral("org.freedesktop.login1"));
    }
    // The name, the object and the connection are released before the thread stops. The thread
    // stops before m_manager, declared after it, is destroyed.
    ~FakeLogind()
    {
        m_connection->unregisterService(QStringLiteral("org.freedesktop.login1"));
        m_connection->unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        QDBusConnection::disconnectFromBus(m_connection->name());
        m_thread.quit();
        m_thread.wait();
    }
    bool registered() const { return m_registered; }

private:
    static inline int s_count = 0;
    QThread m_thread;
    std::unique_ptr<QObject> m_manager;
    std::unique_ptr<QDBusConnection> m_connection;
    bool m_registered = false;
};

} // namespace

TEST(LogindLid, AnswersTheBooleanAndFalseForAnythingElse)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        TARROW_MISSING_TOOL() << "dbus-daemon is not installed";
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    // One sensor serves every case, so each answer below is read anew from whichever service
    // currently owns the name.
    LogindLidSensor sensor(bus.address(), 2000);
    EXPECT_FALSE(sensor.isLidClosed()) << "no login1 service on the bus";

    const struct
    {
        const char* name;
        std::function<std::unique_ptr<QObject>()> make;
        bool expected;
    } cases[] = {
        {"closed", [] { return std::make_unique<FakeLogindBool>(true); }, true},
        {"open", [] { return std::make_unique<FakeLogindBool>(false); }, false},
        {"not a Boolean", [] { return std::make_unique<FakeLogindText>(); }, false},
        {"no such property", [] { return std::make_unique<FakeLogindWithoutLid>(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service per case; it is torn down at the end of each iteration, which frees
        // org.freedesktop.login1 for the next one.
        FakeLogind fake(bus.address(), c.make());
        ASSERT_TRUE(fake.registered());
        EXPECT_EQ(sensor.isLidClosed(), c.expected);
    }
}

TEST(LogindLid, AnUnreachableBusIsAnOpenLid)
{
    // Nothing listens at this socket path, so the connection fails and the answer is false.
    LogindLidSensor sensor(QStringLiteral("unix:path=/nonexistent/bus"), 200);
    EXPECT_FALSE(sensor.isLidClosed());
}

// --- the Linux grants, over simulated accessibility and audio and a private X server ---

TEST(LinuxGrants, TrustNeedsTheAccessibilityBusAndTheDisplaysInputExtensions)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) TARROW_MISSING_TOOL() << "Xvfb is not installed";
    SimAccessibility trusted(Json{{"trusted", true}});
    SimAccessibility untrusted(Json{{"trusted", false}});
    SimAudioHardware audio;
    // Saved so the caller's DISPLAY can be put back at the end.
    const QByteArray savedDisplay = qgetenv("DISPLAY");

    qunsetenv("DISPLAY");
    // With DISPLAY unset, both checks fail even though the accessibility layer is trusted.
    LinuxPermissions noDisplay([&]() -> Accessibility& { return trusted; },
                               [&]() -> AudioHardware& { return audio; });
    EXPECT_FALSE(noDisplay.isAccessibilityTrusted(false)) << "no display: keys can be neither read nor sent";
    EXPECT_FALSE(noDisplay.screenCapturePreflight());

    XvfbServer x;
    ASSERT_TRUE(x.start());
    // Set before withDisplay is constructed, so it sees the Xvfb display.
    qputenv("DISPLAY", x.display());
    LinuxPermissions withDisplay([&]() -> Accessibility& { return trusted; },
                                 [&]() -> AudioHardware& { return audio; });
    EXPECT_TRUE(withDisplay.isAccessibilityTrusted(true));
    EXPECT_EQ(trusted.trustPrompts(), 1) << "the prompt reaches the accessibility layer";
    EXPECT_TRUE(withDisplay.screenCapturePreflight());
    LinuxPermissions noBus([&]() -> Accessibility& { return untrusted; },
                           [&]() -> AudioHardware& { return audio; });
    // With a display but an untrusted accessibility layer, trust is refused.
    EXPECT_FALSE(noBus.isAccessibilityTrusted(false));

    if (savedDisplay.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", savedDisplay);
}

TEST(LinuxGrants, TheMicrophoneIsAuthorisedWhenAnInputIsListed)
{
    SimAccessibility accessibility;
    SimAudioHardware audio;
    LinuxPermissions permissions([&]() -> Accessibility& { return accessibility; },
                                 [&]() -> AudioHardware& { return audio; });
    SimDeviceSpec speaker;
    speaker.uid = "speaker";
    speaker.name = "Speaker";
    // An output-only device lists no input, so the status stays notDetermined.
    speaker.inputChannels = 0;
    speaker.outputChannels = 2;
    audio.addDevice(speaker);
    EXPECT_EQ(permissions.microphoneStatus(), MicrophoneAuthorization::notDetermined);

    SimDeviceSpec mic;
    mic.uid = "mic";
    mic.name = "Microphone";
    audio.addDevice(mic);
    EXPECT_EQ(permissions.microphoneStatus(), MicrophoneAuthorization::authorized);
    // Atomic because the callback may run on a global thread pool worker; -1 means it has not run
    // yet.
    std::atomic<int> granted{-1};
    permissions.requestMicrophoneAccess([&](bool ok) { granted = ok ? 1 : 0; });
    // Waiting for the pool ensures the callback has run before the value is read.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(granted.load(), 1);
}
