#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "support/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

using namespace tarrow;

// The real program, headless: it must come up, lay out its private folders and write the settings.
TEST(AppStart, CreatesThePrivateLayoutAndTheSettingsFile)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARROW_PLATFORM", "sim");
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(TARROW_APP_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    const QString root = home.filePath("data/TarrowMac");
    const QString prefs = root + "/Preferences/preferences.json";
    const bool written = test::waitUntil([&] { return QFileInfo(prefs).size() > 0; }, 20000);
    // Give the window a moment, then check the program is still up (no crash after start-up).
    test::waitUntil([] { return false; }, 500);
    const bool stillRunning = app.state() == QProcess::Running;
    app.kill();
    app.waitForFinished();
    ASSERT_TRUE(written) << app.readAllStandardError().toStdString();
    EXPECT_TRUE(stillRunning);

    for (const char* sub : {"", "/Preferences", "/Logs", "/Database", "/Recordings"}) {
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(root + sub).constData(), &st), 0) << sub;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << sub;
    }
    const Json saved = json::decode(fileio::readAll(prefs).value());
    EXPECT_EQ(saved.size(), 32u);
    EXPECT_EQ(saved["selectedHotkey"], "Fn");
}

// On a desktop the first start registers the login item: an autostart entry for this binary, and
// the setting stored only after that write succeeded.
TEST(AppStart, AFreshLinuxStartRegistersTheLoginItem)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARROW_PLATFORM", "linux");
    env.remove("DISPLAY");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(TARROW_APP_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    const QString entry = home.filePath("config/autostart/com.tarrow.TarrowMac.desktop");
    const QString prefs = home.filePath("data/TarrowMac/Preferences/preferences.json");
    const auto stored = [&] {
        const auto bytes = fileio::readAll(prefs);
        const auto saved = bytes ? json::tryDecode(*bytes) : std::nullopt;
        return saved && saved->value("launchAtLogin", false);
    };
    const bool registered = test::waitUntil([&] { return QFileInfo::exists(entry) && stored(); }, 20000);
    app.kill();
    app.waitForFinished();
    ASSERT_TRUE(registered) << app.readAllStandardError().toStdString();
    const QByteArray desktopEntry = fileio::readAll(entry).value();
    const QByteArray exec =
        QByteArray("Exec=\"") + QFileInfo(QStringLiteral(TARROW_APP_BINARY)).absoluteFilePath().toUtf8() + '"';
    EXPECT_TRUE(desktopEntry.contains(exec)) << desktopEntry.toStdString();
}

// With nothing configured the program runs its own stand-in on loopback, answers from it, and
// takes it down when SIGTERM ends the program through the one quit path.
TEST(AppStart, RunsOfflineByDefaultAndStopsItsBackendOnSigterm)
{
    QTemporaryDir home;
    QDir().mkpath(home.filePath("runtime"));
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARROW_PLATFORM", "sim");
    for (const char* name : {"TARROW_BACKEND_URL", "TARROW_SPEECH_URL", "TARROW_MIDDLEWARE_URL", "TARROW_WEB_API_URL"})
        env.remove(name);
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(TARROW_APP_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    QByteArray out;
    int port = 0;
    const QByteArray marker = "[Offline] Using the local backend on http://127.0.0.1:";
    test::waitUntil(
        [&] {
            out += app.readAllStandardOutput();
            const int at = out.indexOf(marker);
            if (at >= 0) port = out.mid(at + marker.size()).split('\n').first().trimmed().toInt();
            return port > 0;
        },
        20000);
    ASSERT_GT(port, 0) << out.toStdString() << app.readAllStandardError().toStdString();

    httplib::Client http("127.0.0.1", port);
    http.set_connection_timeout(2);
    // It answers, but only to the keys of this run that the application holds.
    const httplib::Headers anon{{"apikey", "standin-anon-key"}, {"Authorization", "Bearer standin-anon-key"}};
    auto versions = http.Get("/rest/v1/app_versions?select=*", anon);
    ASSERT_TRUE(versions);
    EXPECT_EQ(versions->status, 401);

    // Signed out, the window up: the quit path ends it cleanly.
    test::waitUntil([] { return false; }, 1000);
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);

    EXPECT_FALSE(http.Get("/rest/v1/app_versions?select=*", anon)); // nobody listens any more
}
