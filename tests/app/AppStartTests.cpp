#include "platform/backend/AuthSession.h"
#include "platform/backend/KeychainSessionStore.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "support/MissingTool.h"
#include "support/PrivateSessionBus.h"
#include "support/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <httplib.h>
#include <optional>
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
    ASSERT_TRUE(app.waitForStarted(test::kProgramStartMs));

    const QString root = home.filePath("data/TarrowMac");
    const QString prefs = root + "/Preferences/preferences.json";
    const bool written = test::waitUntil([&] { return QFileInfo(prefs).size() > 0; }, test::kProgramStartMs);
    // Give the window a moment, then check the program is still up (no crash after start-up).
    test::waitUntil([] { return false; }, 500);
    const bool stillRunning = app.state() == QProcess::Running;
    app.kill();
    app.waitForFinished();
    ASSERT_TRUE(written) << app.readAllStandardError().toStdString();
    EXPECT_TRUE(stillRunning);

    for (const char* sub : {"", "/Preferences", "/Logs", "/Database", "/Recordings"}) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(root + sub).constData(), &st), 0) << sub;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << sub;
    }
    const Json saved = json::decode(fileio::readAll(prefs).value());
    EXPECT_EQ(saved.size(), 32u);
    EXPECT_EQ(saved["selectedHotkey"], "Fn");
}

// On a desktop the first start registers the login item: an autostart entry for this binary, and
// the setting stored only after that write succeeded. Once the user removes that entry in the
// desktop's start-up settings (GNOME's and KDE's "Remove" delete it), the next start takes it as a
// switch-off: the setting goes off and no entry is written again.
TEST(AppStart, AFreshLinuxStartRegistersTheLoginItemAndAnEntryTheUserRemovedStaysRemoved)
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
    const QString entry = home.filePath("config/autostart/com.tarrow.TarrowMac.desktop");
    const QString prefs = home.filePath("data/TarrowMac/Preferences/preferences.json");
    const auto stored = [&]() -> std::optional<bool> {
        const auto bytes = fileio::readAll(prefs);
        const auto saved = bytes ? json::tryDecode(*bytes) : std::nullopt;
        if (!saved || !saved->contains("launchAtLogin")) return std::nullopt;
        return saved->value("launchAtLogin", false);
    };
    // Runs the program until `settled` holds (given its output so far), then kills it; the
    // program's output when it never did.
    const auto runUntil = [&](const std::function<bool(const QByteArray&)>& settled) -> std::string {
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(TARROW_APP_BINARY), {});
        if (!app.waitForStarted(test::kProgramStartMs)) return "did not start";
        QByteArray output;
        const bool done =
            test::waitUntil([&] { return settled(output += app.readAll()); }, test::kProgramStartMs);
        app.kill();
        app.waitForFinished();
        return done ? std::string() : QByteArray(output + app.readAll()).toStdString();
    };

    // Registered, and the registration recorded (the settings file holds launchAtLogin from its
    // defaults already).
    const QString defaults = home.filePath("config/TarrowMac/defaults.conf");
    std::string failed = runUntil([&](const QByteArray&) {
        return QFileInfo::exists(entry) &&
               fileio::readAll(defaults).value_or(QByteArray()).contains("launchAtLoginRegistered=true");
    });
    ASSERT_EQ(failed, "");
    EXPECT_TRUE(test::waitUntil([&] { return stored() == true; }, 5000));
    const QByteArray desktopEntry = fileio::readAll(entry).value();
    const QByteArray exec = QByteArray("Exec=\"") +
                            QFileInfo(QStringLiteral(TARROW_APP_BINARY)).absoluteFilePath().toUtf8() + '"';
    EXPECT_TRUE(desktopEntry.contains(exec)) << desktopEntry.toStdString();

    ASSERT_TRUE(QFile::remove(entry));
    failed = runUntil([&](const QByteArray&) { return QFileInfo::exists(entry) || stored() == false; });
    ASSERT_EQ(failed, "");
    EXPECT_FALSE(QFileInfo::exists(entry)) << "the entry the user removed was written again";
    EXPECT_EQ(stored(), false);

    // Off stays off: the next start writes nothing either.
    failed =
        runUntil([](const QByteArray& output) { return output.contains("[Shell] Showing the page: auth"); });
    EXPECT_EQ(failed, "");
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_EQ(stored(), false);
}

namespace {

// The real program with nothing configured, in a home of its own: it runs its own stand-in.
class OfflineProgram
{
public:
    explicit OfflineProgram(const QString& busAddress = {})
    {
        QDir().mkpath(home.filePath("runtime"));
        QFile::setPermissions(home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TARROW_PLATFORM", "sim");
        if (!busAddress.isEmpty()) env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        for (const char* name : {"TARROW_BACKEND_URL", "TARROW_BACKEND_ANON_KEY", "TARROW_SPEECH_URL",
                                 "TARROW_SPEECH_API_KEY", "TARROW_MIDDLEWARE_URL", "TARROW_WEB_API_URL"})
            env.remove(name);
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~OfflineProgram()
    {
        if (app.state() == QProcess::NotRunning) return;
        app.kill();
        app.waitForFinished(5000);
    }
    bool start()
    {
        app.start(QStringLiteral(TARROW_APP_BINARY), {});
        return app.waitForStarted(test::kProgramStartMs);
    }
    QString log()
    {
        output += QString::fromUtf8(app.readAll());
        return output;
    }
    bool waitForLog(const QString& text, int timeoutMs = test::kProgramStartMs)
    {
        return test::waitUntil([&] { return log().contains(text); }, timeoutMs);
    }
    // The port of the backend the program announced; 0 before.
    int backendPort()
    {
        const QString marker = QStringLiteral("[Offline] Using the local backend on http://127.0.0.1:");
        const QString text = log();
        const int at = text.indexOf(marker);
        return at < 0 ? 0 : text.mid(at + marker.size()).section('\n', 0, 0).trimmed().toInt();
    }

    QTemporaryDir home;
    QProcess app;
    QString output;
};

} // namespace

// With nothing configured the program runs its own stand-in on loopback, with keys made for this
// run (the fixed development key is refused), and a SIGTERM at any moment of start-up takes it down
// through the one quit path: status 0, the backend gone with it.
TEST(AppStart, RunsOfflineByDefaultAndStopsItsBackendOnSigterm)
{
    struct Moment
    {
        const char* name;
        int afterAnnouncementMs; // -1: the window is up
    };
    for (const Moment moment :
         {Moment{"as the backend is announced", 0}, Moment{"once the window is up", -1}}) {
        SCOPED_TRACE(moment.name);
        OfflineProgram program;
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(test::waitUntil([&] { return program.backendPort() > 0; }, test::kProgramStartMs))
            << program.log().toStdString();
        const int port = program.backendPort();
        if (moment.afterAnnouncementMs < 0) {
            ASSERT_TRUE(program.waitForLog(QStringLiteral("[Shell] Showing the page: auth")))
                << program.log().toStdString();
        }
        program.app.terminate();
        ASSERT_TRUE(program.app.waitForFinished(20000));
        EXPECT_EQ(program.app.exitStatus(), QProcess::NormalExit) << program.log().toStdString();
        EXPECT_EQ(program.app.exitCode(), 0) << program.log().toStdString();

        httplib::Client http("127.0.0.1", port);
        http.set_connection_timeout(2);
        const httplib::Headers fixedKey{{"apikey", "standin-anon-key"},
                                        {"Authorization", "Bearer standin-anon-key"}};
        // The backend closes its store before it leaves: gone soon after, not necessarily at once.
        EXPECT_TRUE(
            test::waitUntil([&] { return !http.Get("/rest/v1/app_versions?select=*", fixedKey); }, 20000))
            << "nobody listens any more";
    }

    OfflineProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForLog(QStringLiteral("[Shell] Showing the page: auth")))
        << program.log().toStdString();
    httplib::Client http("127.0.0.1", program.backendPort());
    http.set_connection_timeout(2);
    const httplib::Headers fixedKey{{"apikey", "standin-anon-key"},
                                    {"Authorization", "Bearer standin-anon-key"}};
    const auto refused = http.Get("/rest/v1/app_versions?select=*", fixedKey);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401) << "the development key must not open the program's own backend";
    EXPECT_FALSE(program.log().contains(QStringLiteral("standin-anon-key")));
}

// A data file the offline backend cannot use (here a folder in its place): the backend runs from
// memory for this run and says why, rather than exiting and leaving the program to a hosted address
// nobody configured, and the sign-in page shows.
TEST(AppStart, AnUnusableDataFileLeavesTheOfflineBackendInMemoryNeverTheHostedOne)
{
    OfflineProgram program;
    const QString dataFile = program.home.filePath("data/TarrowMac/Database/offline-backend.sqlite");
    ASSERT_TRUE(QDir().mkpath(dataFile));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForLog(QStringLiteral("[Shell] Showing the page: auth")))
        << program.log().toStdString();
    EXPECT_GT(program.backendPort(), 0) << program.log().toStdString();
    EXPECT_TRUE(program.log().contains(QStringLiteral("[Offline] The data file cannot be used")))
        << program.log().toStdString();
    EXPECT_FALSE(program.log().contains(QStringLiteral("No local backend"))) << program.log().toStdString();
    EXPECT_TRUE(QFileInfo(dataFile).isDir());
    program.app.terminate();
    ASSERT_TRUE(program.app.waitForFinished(20000));
    EXPECT_EQ(program.app.exitCode(), 0);
}

namespace {

// The processes whose parent is pid and whose command line holds `program`.
QList<qint64> childrenOf(qint64 pid, const QByteArray& program)
{
    QList<qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 candidate = entry.toLongLong(&isPid);
        if (!isPid) continue;
        const auto stat = fileio::readAll(QStringLiteral("/proc/%1/stat").arg(candidate));
        if (!stat) continue;
        // "pid (name) state ppid ...": the name may hold spaces, so count from its closing bracket.
        const QList<QByteArray> fields = stat->mid(stat->lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields.at(1).toLongLong() != pid) continue;
        const auto commandLine = fileio::readAll(QStringLiteral("/proc/%1/cmdline").arg(candidate));
        if (commandLine && commandLine->contains(program)) children << candidate;
    }
    return children;
}

QByteArrayList environmentOf(qint64 pid)
{
    return fileio::readAll(QStringLiteral("/proc/%1/environ").arg(pid)).value_or(QByteArray()).split('\0');
}

} // namespace

// The first dictation's live-recogniser socket would load Qt's TLS backend on the UI thread in the
// middle of the capture's start; the program loads it after start-up, before anyone presses.
TEST(AppStart, TheTlsBackendTheFirstDictationsSocketNeedsIsLoadedBeforeAnyPress)
{
    OfflineProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForLog(QStringLiteral("[Shell] Showing the page: auth")))
        << program.log().toStdString();
    const QString maps = QStringLiteral("/proc/%1/maps").arg(program.app.processId());
    EXPECT_TRUE(test::waitUntil(
        [&] { return fileio::readAll(maps).value_or(QByteArray()).contains("/tls/libq"); }, 20000))
        << "no TLS backend in the running program";
}

// A recording an earlier run cancelled and left inside its undo window goes at the next start; a
// recording nobody marked as cancelled (one kept for another try) stays.
TEST(AppStart, AStartDeletesTheCancelledRecordingAnEarlierRunLeft)
{
    OfflineProgram program;
    const QString recordings = program.home.filePath("data/TarrowMac/Recordings");
    ASSERT_TRUE(QDir().mkpath(recordings));
    const QString cancelled = recordings + QStringLiteral("/recording_2026-01-02T03:04:05.678Z.opus");
    const QString kept = recordings + QStringLiteral("/recording_2026-01-02T03:05:05.678Z.opus");
    for (const QString& file : QStringList{cancelled, kept, cancelled + QStringLiteral(".cancelled")})
        ASSERT_EQ(fileio::writeAtomically(file, "OggS"), QString());
    ASSERT_TRUE(program.start());
    const QString mark = cancelled + QStringLiteral(".cancelled");
    EXPECT_TRUE(
        test::waitUntil([&] { return !QFileInfo::exists(cancelled) && !QFileInfo::exists(mark); }, 20000))
        << program.log().toStdString();
    ASSERT_TRUE(program.waitForLog(QStringLiteral("[Shell] Showing the page: auth")));
    EXPECT_TRUE(QFileInfo::exists(kept));
}

// The offline backend's address and keys stay inside the program: a program it starts inherits
// none of them (a relaunch would take the dead backend of this run for a configured one; a browser
// or a helper would learn this run's keys). Seen on the backend child itself, which the program
// starts again from its own environment after it died.
TEST(AppStart, TheOfflineBackendsSettingsNeverReachAProgramItStarts)
{
    OfflineProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(test::waitUntil([&] { return program.backendPort() > 0; }, test::kProgramStartMs))
        << program.log().toStdString();
    const QList<qint64> first = childrenOf(program.app.processId(), "tarrow_standin");
    ASSERT_EQ(first.size(), 1) << program.log().toStdString();
    ::kill(pid_t(first.first()), SIGKILL);
    ASSERT_TRUE(program.waitForLog(QStringLiteral("[Offline] The local backend runs again on")))
        << program.log().toStdString();
    const QList<qint64> again = childrenOf(program.app.processId(), "tarrow_standin");
    ASSERT_EQ(again.size(), 1);
    ASSERT_NE(again.first(), first.first());

    const QByteArrayList environment = environmentOf(again.first());
    QByteArrayList names;
    for (const QByteArray& variable : environment)
        names << variable.left(variable.indexOf('='));
    EXPECT_TRUE(names.contains("TARROW_STANDIN_ANON_KEY")) << "the backend's own key reaches it";
    for (const char* name :
         {"TARROW_BACKEND_URL", "TARROW_BACKEND_ANON_KEY", "TARROW_SPEECH_URL", "TARROW_SPEECH_STREAM_URL",
          "TARROW_SPEECH_API_KEY", "TARROW_MIDDLEWARE_URL", "TARROW_WEB_API_URL"})
        EXPECT_FALSE(names.contains(name)) << name;
}

namespace {

// Whether pid catches SIGTERM (its handler is installed), from the kernel's view of the process.
bool catchesSigterm(qint64 pid)
{
    const auto status = fileio::readAll(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status) return false;
    for (const QByteArray& line : status->split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (mask & (quint64(1) << (SIGTERM - 1)));
    }
    return false;
}

} // namespace

// A TERM while start-up still runs synchronously (Qt's libraries starting, the wait for a previous
// instance, building the window) ends the program at once: status 0, and nothing more of start-up
// happens (its data folder is never laid out), rather than after start-up has finished.
TEST(AppStart, ATermDuringStartUpEndsTheProgramAtOnce)
{
    QProcess previous; // an instance that does not go away during the test
    previous.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(previous.waitForStarted());
    struct Moment
    {
        const char* name;
        QStringList arguments;
    };
    for (const Moment& moment :
         {Moment{"as soon as the handler is in", {}},
          Moment{"while waiting for a previous instance",
                 {QStringLiteral("--wait-for-pid"), QString::number(previous.processId())}}}) {
        SCOPED_TRACE(moment.name);
        // The program is held still while the TERM is sent, so what it did before is known; a
        // busy machine may let it lay out its data folder before this process looks, and such a
        // run missed the moment and goes again.
        std::optional<OfflineProgram> tried;
        for (int attempt = 0; attempt < 20; ++attempt) {
            tried.emplace();
            tried->app.setArguments(moment.arguments);
            tried->app.setProgram(QStringLiteral(TARROW_APP_BINARY));
            tried->app.start();
            ASSERT_TRUE(tried->app.waitForStarted(test::kProgramStartMs));
            ASSERT_TRUE(test::waitUntil([&] { return catchesSigterm(tried->app.processId()); }, 20000));
            ::kill(pid_t(tried->app.processId()), SIGSTOP);
            if (!QFileInfo::exists(tried->home.filePath("data/TarrowMac"))) break;
            ::kill(pid_t(tried->app.processId()), SIGKILL);
            ::kill(pid_t(tried->app.processId()), SIGCONT);
            tried->app.waitForFinished(20000);
            tried.reset();
        }
        ASSERT_TRUE(tried) << "never reached the program before it laid out its data folder";
        OfflineProgram& program = *tried;
        program.app.terminate();
        ::kill(pid_t(program.app.processId()), SIGCONT);
        ASSERT_TRUE(program.app.waitForFinished(20000));
        EXPECT_EQ(program.app.exitStatus(), QProcess::NormalExit) << program.log().toStdString();
        EXPECT_EQ(program.app.exitCode(), 0) << program.log().toStdString();
        EXPECT_FALSE(QFileInfo::exists(program.home.filePath("data/TarrowMac")))
            << "start-up went on after the TERM\n"
            << program.log().toStdString();
        EXPECT_EQ(previous.state(), QProcess::Running);
    }
    previous.kill();
    previous.waitForFinished();
}

// A session kept in the keyring that the backend does not know (its data file was lost, or another
// backend issued it): whether its access token is still fresh (the users lookup
// is refused and the refresh too) or already expired (the refresh at start is refused), the program
// forgets it and shows the sign-in page within seconds, without the loader's endless retries.
TEST(AppStart, AKeptSessionTheBackendRefusesEndsOnTheSignInPage)
{
    if (!test::hasPrograms({"dbus-daemon", "gnome-keyring-daemon"}))
        TARROW_MISSING_TOOL() << "needs dbus-daemon and gnome-keyring-daemon";
    test::SessionBus bus;
    ASSERT_TRUE(bus.start());
    ASSERT_TRUE(bus.unlockKeyring());
    // This process reaches the same keyring, to plant the session and to look for it afterwards.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());

    const auto randomText = []() -> QString {
        return QString::number(QRandomGenerator::system()->generate64(), 36) +
               QString::number(QRandomGenerator::system()->generate64(), 36);
    };
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "fresh access token" : "expired access token");
        AuthSession kept;
        kept.accessToken = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.e30.") + randomText();
        kept.refreshToken = randomText();
        kept.expiresIn = 3600;
        kept.expiresAt = QDateTime::currentDateTimeUtc().addSecs(fresh ? 3000 : -600);
        kept.user.id = QStringLiteral("11111111-1111-4111-8111-111111111111");
        kept.user.email = QStringLiteral("alice@example.com");
        KeychainSessionStore keyring;
        test::runTask(keyring.save(json::encode(kept.toStored())));
        ASSERT_FALSE(keyring.usingFallback());

        OfflineProgram program(bus.address());
        ASSERT_TRUE(program.start());
        EXPECT_TRUE(program.waitForLog(QStringLiteral("[Shell] Showing the page: auth")))
            << program.log().toStdString();
        EXPECT_FALSE(program.log().contains(QStringLiteral("User lookup failed, retrying")))
            << program.log().toStdString();
        EXPECT_FALSE(program.log().contains(QStringLiteral("Showing the page: dashboard")));
        EXPECT_FALSE(program.log().contains(QStringLiteral("Showing the page: onboarding")));
        // Forgotten for good: the next start does not meet it again.
        KeychainSessionStore after;
        EXPECT_FALSE(test::runTask(after.load()).has_value());

        program.app.terminate();
        ASSERT_TRUE(program.app.waitForFinished(20000));
        EXPECT_EQ(program.app.exitCode(), 0);
    }
}
