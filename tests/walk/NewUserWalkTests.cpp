// A new user's first run of the real program, driven from outside as a person would: nothing is
// configured, so the program runs its own offline backend; the user signs in with the fixture
// account, walks onboarding (both practice dictations with the held hotkey), starts, closes the
// tutorial, dictates into another program, re-transcribes and deletes that dictation from the
// history, closes the window to the tray and quits from the tray menu.
//
// The desktop is private: Xvfb (from run-with-xvfb.sh), openbox, trayer, a session bus and a
// PulseAudio whose default microphone plays a tone, and an unlocked keyring. The window has a fixed
// size, so clicks go to fixed places in it. A picture of every step is kept in
// build/tests/walk/screenshots, the program's output in build/tests/walk/app.log.
//
// The program is started from a folder of its own (a hard link of the binary) whose backend
// launcher keeps the real backend alive after the program has quit, with its inspection routes on,
// so the test can read what the program stored last.
#include "WalkDesktop.h"
#include "platform/backend/AuthSession.h"
#include "platform/backend/KeychainSessionStore.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "support/PrivatePulseServer.h"
#include "support/SpokenSentences.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include "support/MissingTool.h"
#include <csignal>
#include <cstdlib>
#include <execinfo.h>
#include <unistd.h>

namespace tarrow {
namespace {

// A crash of the driver itself says where it happened (the walk's children outlive it otherwise
// without a word).
[[maybe_unused]] const bool kCrashTrace = [] {
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT}) {
        std::signal(sig, [](int s) {
            void* frames[64];
            const int n = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, n, STDERR_FILENO);
            std::signal(s, SIG_DFL);
            ::raise(s);
        });
    }
    return true;
}();

using test::pauseFor;
using test::waitUntil;

constexpr auto kStandinText = "Hello from the stand-in.";

class NewUserWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = qgetenv("DISPLAY");
        if (display.isEmpty() ||
            !test::hasPrograms({"openbox", "trayer", "xdotool", "import", "xclip", "wish", "pulseaudio",
                                "dbus-daemon", "gnome-keyring-daemon"}))
            TARROW_MISSING_TOOL()
                << "needs an X server, openbox, trayer, xdotool, ImageMagick, xclip, wish, PulseAudio, "
                   "dbus-daemon and gnome-keyring";
        desktop.emplace(display, QStringLiteral(TARROW_WALK_DIR "/screenshots"));
        ASSERT_TRUE(wm.start(display));
        ASSERT_TRUE(tray.start(display));
        ASSERT_TRUE(bus.start());
        ASSERT_TRUE(bus.unlockKeyring());
        // The default microphone plays a tone: the recordings have sound in them.
        pulse.emplace(
            QStringLiteral("load-module module-null-sink sink_name=speakers\n"
                           "load-module module-sine-source source_name=voice rate=48000 frequency=440\n"
                           "set-default-source voice\n"
                           "set-default-sink speakers\n"));
        ASSERT_TRUE(pulse->start());
        ASSERT_TRUE(prepareProgramFolder());
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
        saveLog();
        // A view that failed to load or a binding that threw draws nothing and says so only here.
        EXPECT_EQ(qmlWarnings().join(u'\n').toStdString(), "") << "the program warned while drawing";
        for (const char* name : {"standin.pid", "keeper.pid"}) {
            const auto pid = fileio::readAll(runDir() + "/" + name);
            if (pid && pid->trimmed().toInt() > 1) ::kill(pid->trimmed().toInt(), SIGTERM);
        }
    }

    static QString runDir() { return QStringLiteral(TARROW_WALK_DIR "/run"); }
    static QString dataDir() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/TarrowMac"); }

    // The program in a folder of its own: a hard link of the binary (so it is the very file that was
    // built), the ducker beside it, and a backend launcher that keeps the backend running after the
    // program has closed its input and turns the backend's inspection routes on.
    bool prepareProgramFolder()
    {
        QDir(runDir()).removeRecursively();
        QDir().mkpath(runDir());
        const QString binary = runDir() + QStringLiteral("/TarrowMac");
        if (::link(TARROW_APP_BINARY, QFile::encodeName(binary).constData()) != 0 &&
            !QFile::copy(QStringLiteral(TARROW_APP_BINARY), binary))
            return false;
        QFile::link(QStringLiteral(TARROW_DUCKER_BINARY), runDir() + QStringLiteral("/ducker"));
        QFile launcher(runDir() + QStringLiteral("/tarrow_standin"));
        if (!launcher.open(QIODevice::WriteOnly)) return false;
        launcher.write(QByteArray(R"(#!/bin/bash
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/standin.args"
args=()
for a in "$@"; do [ "$a" = --no-control ] || args+=("$a"); done
{ echo $BASHPID > "$here/keeper.pid"; exec sleep 600; } | ")" TARROW_STANDIN_BINARY R"(" "${args[@]}" &
echo $! > "$here/standin.pid"
cat > /dev/null
)"));
        launcher.close();
        if (!launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return false;
        // Nothing the program opens (browser pages, suggested applications) leaves the test: the
        // openers only note what they were asked.
        QDir().mkpath(runDir() + QStringLiteral("/shims"));
        for (const char* name : {"xdg-open", "gio"}) {
            QFile shim(runDir() + QStringLiteral("/shims/") + QString::fromLatin1(name));
            if (!shim.open(QIODevice::WriteOnly)) return false;
            shim.write(QByteArray("#!/bin/sh\necho \"$0 $*\" >> \"") + QFile::encodeName(runDir()) +
                       "/opened\"\n");
            shim.close();
            if (!shim.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return false;
        }
        return true;
    }
    static QByteArray opened() { return fileio::readAll(runDir() + QStringLiteral("/opened")).value_or(""); }

    void startProgram()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"TARROW_BACKEND_URL", "TARROW_BACKEND_ANON_KEY", "TARROW_SPEECH_URL",
                                 "TARROW_SPEECH_STREAM_URL", "TARROW_SPEECH_API_KEY", "TARROW_MIDDLEWARE_URL",
                                 "TARROW_WEB_API_URL"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Qt's own render loop, as users get it: with the basic loop the overlay windows (toasts, the
        // tutorial) of this many-window program never show their content on this X server.
        env.remove(QStringLiteral("QSG_RENDER_LOOP"));
        env.insert(QStringLiteral("TARROW_PLATFORM"), QStringLiteral("linux"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("PATH"),
                   runDir() + QStringLiteral("/shims:") + env.value(QStringLiteral("PATH")));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(runDir() + QStringLiteral("/TarrowMac"), {});
    }

    QString log()
    {
        m_log += QString::fromUtf8(app.readAll());
        return m_log;
    }
    QStringList qmlWarnings()
    {
        static const QRegularExpression warning(QStringLiteral(R"(\.qml(:\d+)*: |Binding loop detected)"));
        QStringList found;
        for (const QString& line : log().split(u'\n'))
            if (warning.match(line).hasMatch()) found << line;
        return found;
    }
    QString linesWith(const QString& text)
    {
        QStringList found;
        for (const QString& line : log().split(u'\n'))
            if (line.contains(text)) found << line;
        return found.join(u'\n');
    }
    bool waitForLog(const QString& text, int timeoutMs = 15000)
    {
        return waitUntil([&] { return log().contains(text); }, timeoutMs);
    }
    void saveLog()
    {
        log();
        QFile out(QStringLiteral(TARROW_WALK_DIR "/app.log"));
        if (out.open(QIODevice::WriteOnly)) out.write(m_log.toUtf8());
    }

    // The backend the program started (kept by the launcher), asked through its inspection routes.
    nlohmann::ordered_json backend(const std::string& path)
    {
        httplib::Client client("127.0.0.1", backendPort);
        client.set_read_timeout(10, 0);
        auto reply = client.Get(path);
        if (!reply || reply->status != 200) return nullptr;
        return nlohmann::ordered_json::parse(reply->body, nullptr, false);
    }
    int requestsTo(const std::string& path)
    {
        int count = 0;
        for (const auto& entry : backend("/__control/log"))
            if (entry.value("path", std::string()) == path) ++count;
        return count;
    }

    QStringList transcriptFiles()
    {
        return QDir(dataDir() + QStringLiteral("/Transcripts"))
            .entryList({QStringLiteral("*.json")}, QDir::Files);
    }
    // Keeps the id the search found: a later search can come back empty while other windows come
    // and go.
    bool findMainWindow()
    {
        return waitUntil(
            [&] {
                const QStringList found = desktop->windows(QStringLiteral("^Dashboard$"));
                if (!found.isEmpty()) window = found.first();
                return !found.isEmpty();
            },
            20000);
    }

    // waitForFinished() is false for a process whose end an earlier event loop already saw.
    bool programEnded(int timeoutMs)
    {
        return app.state() == QProcess::NotRunning || app.waitForFinished(timeoutMs);
    }

    // Waits for one more saved transcript than `before`; its id and text.
    std::optional<std::pair<QString, QString>> newTranscript(const QStringList& before, int timeoutMs = 20000)
    {
        QString id;
        waitUntil(
            [&] {
                for (const QString& name : transcriptFiles())
                    if (!before.contains(name)) id = name;
                return !id.isEmpty();
            },
            timeoutMs);
        if (id.isEmpty()) return std::nullopt;
        pauseFor(200);
        const auto bytes = fileio::readAll(dataDir() + QStringLiteral("/Transcripts/") + id);
        const auto saved = bytes ? json::tryDecode(*bytes) : std::nullopt;
        if (!saved) return std::nullopt;
        return std::pair(id, QString::fromStdString(saved->value("text", std::string())));
    }

    // The program's main window ("Dashboard", whatever its title says now).
    QString window;
    QByteArray display;
    std::optional<test::Desktop> desktop;
    test::Openbox wm;
    test::TrayHost tray;
    test::SessionBus bus;
    std::optional<test::PrivatePulseServer> pulse;
    QProcess app;
    int backendPort = 0;

private:
    QString m_log;
};

// Places in the program's window (964 x 651, fixed) and on the 1280 x 800 screen.
namespace at {
// Sign-in pages.
const QPoint emailField{480, 315}, continueWithEmail{480, 383}, registrationLogIn{352, 616};
const QPoint passwordField{280, 277}, logIn{280, 373};
// Onboarding: the welcome, the style picker (its first card, Next alone or beside Back), the step
// pages (first answer, Next, the "Yes" of the microphone, shortcut and language checks), the mock
// editors and the final screen.
const QPoint welcomeNext{481, 416}, welcomeNextFill{426, 424}, firstStyle{251, 383},
    pickerNextAlone{481, 613}, pickerNext{561, 613};
const QPoint firstAnswer{67, 219}, stepNext{287, 611};
const QPoint microphoneYes{379, 443}, shortcutYes{363, 471}, languagesYes{374, 449};
const QPoint emailBody{282, 385}, notesBody{282, 335};
const QPoint startNow{127, 567};
// The tutorial popover hangs from the top centre of the screen; its button sits bottom right.
// On the app page "Done" stands on the line of the app icons.
const QPoint tutorialButton{775, 172}, tutorialDone{775, 152};
// Home: the first history row's actions and the delete confirmation.
const QPoint firstRowRetranscribe{295, 304}, firstRowCopy{471, 304}, firstRowDelete{513, 304},
    confirmDelete{573, 363};
// The sign-in pages told apart by a pixel: the two-column pages (registration, log-in) show a
// purple panel where the e-mail page is near white; the log-in page's "Log In" button lies where
// the registration page is white.
const QPoint twoColumnPanel{843, 215}, logInButton{143, 382};
// The dashboard's sidebar: its first row (selected when the dashboard opens) and the dictionary's,
// where its text is and clear of it (near black once selected: a sidebar whose rows lie on top of
// each other shows nothing there); that page's term field (below the announcement's banner) and
// its search field.
const QPoint sidebarHomeSelected{200, 78}, sidebarDictionary{88, 122}, sidebarDictionarySelected{200, 122},
    termField{443, 236}, termSearch{808, 312};
// The tray icon (trayer, top right), the last entry of its menu and a point of that entry clear of
// its text.
const QPoint trayIcon{1268, 12}, quitTarrow{1135, 207}, quitTarrowBlank{1250, 207};
} // namespace at

// The theme's primary colour ("#5B47E0") drawn in full: a control faded in by less is blended with
// the page behind it.
bool isPrimaryFill(const QColor& c)
{
    return c.isValid() && std::abs(c.red() - 0x5B) <= 6 && std::abs(c.green() - 0x47) <= 6 &&
           std::abs(c.blue() - 0xE0) <= 6;
}

// The sidebar's selected row is drawn in near black.
bool showsSelectedRow(const QColor& c)
{
    return c.isValid() && c.lightness() < 80;
}

bool showsTwoColumnPanel(const QColor& c)
{
    return c.isValid() && c.red() < 0xC0;
}
bool showsLogInButton(const QColor& c)
{
    return c.isValid() && c.red() < 0xF0;
}

// Waits until the window shows what `shows` looks for at `at`, then a moment for the page's
// entrance to end.
bool waitForPixel(test::Desktop& d, const QString& window, QPoint at, bool (*shows)(const QColor&))
{
    const bool seen = waitUntil([&] { return shows(d.pixel(window, at)); }, 20000);
    pauseFor(300);
    return seen;
}

// From the e-mail page to the log-in page, which asks for the password: the address, "Continue
// with Email" (the backend is asked whether the address is known), then "Log in" on the
// registration page.
void enterAddressAndChooseLogIn(test::Desktop& d, const QString& window)
{
    ASSERT_TRUE(d.click(window, at::emailField));
    ASSERT_TRUE(d.type(QStringLiteral("alice@example.com")));
    ASSERT_TRUE(d.click(window, at::continueWithEmail, 1, 0));
    ASSERT_TRUE(waitForPixel(d, window, at::twoColumnPanel, showsTwoColumnPanel)) << "no registration page";
    d.shot(QStringLiteral("registration"));
    ASSERT_TRUE(d.click(window, at::registrationLogIn, 1, 0));
    ASSERT_TRUE(waitForPixel(d, window, at::logInButton, showsLogInButton)) << "no log-in page";
}

TEST_F(NewUserWalk, SignInOnboardDictateReviewAndQuitFromTheTray)
{
    test::Desktop& d = *desktop;

    // Nothing configured: the program brings its own backend up.
    startProgram();
    ASSERT_TRUE(app.waitForStarted(test::kProgramStartMs));
    const QString marker = QStringLiteral("[Offline] Using the local backend on http://127.0.0.1:");
    ASSERT_TRUE(waitForLog(marker, 20000)) << log().toStdString();
    backendPort = log().mid(log().indexOf(marker) + marker.size()).section('\n', 0, 0).trimmed().toInt();
    ASSERT_GT(backendPort, 0);
    const auto launchArgs = fileio::readAll(runDir() + QStringLiteral("/standin.args"));
    ASSERT_TRUE(launchArgs && launchArgs->contains("--no-control"))
        << "the program's own backend must be closed";

    ASSERT_TRUE(findMainWindow());
    EXPECT_EQ(d.size(window), QSize(964, 651));
    // The loader gives way to the sign-in page once the backend has answered that nobody is signed in.
    waitForLog(QStringLiteral("JWT token cleared"), 20000);
    pauseFor(1500);
    d.shot(QStringLiteral("sign-in"));

    // 1. Sign in with the fixture account: the address, then "Log in" for an existing account.
    ASSERT_NO_FATAL_FAILURE(enterAddressAndChooseLogIn(d, window));
    ASSERT_TRUE(d.click(window, at::passwordField));
    ASSERT_TRUE(d.type(QStringLiteral("alice-password-1")));
    d.shot(QStringLiteral("log-in"));
    ASSERT_TRUE(d.click(window, at::logIn));
    ASSERT_TRUE(waitForLog(QStringLiteral("Successfully fetched user info"), 20000)) << log().toStdString();
    const QString onboardingFile = dataDir() + QStringLiteral("/Preferences/onboarding.json");
    // The user record arrives before the session has started and the welcome has faded in: on a
    // busy machine a click at once meets the loader. The welcome is there once its Next button
    // shows in full (a point of its fill, clear of the label and the gloss).
    EXPECT_TRUE(waitUntil([&] { return isPrimaryFill(d.pixel(window, at::welcomeNextFill)); }, 20000))
        << d.pixel(window, at::welcomeNextFill).name().toStdString();
    d.shot(QStringLiteral("welcome"));

    // 2. Onboarding up to the e-mail practice step.
    const QByteArray atPicker = R"({"currentStep":1,"hasCompletedOnboarding":false})";
    ASSERT_TRUE(d.click(window, at::welcomeNext, 1, 300));
    ASSERT_TRUE(waitUntil([&] { return fileio::readAll(onboardingFile).value_or("") == atPicker; }, 10000))
        << fileio::readAll(onboardingFile).value_or("").toStdString();
    pauseFor(700);
    for (const QPoint pickerNext : {at::pickerNextAlone, at::pickerNext, at::pickerNext}) {
        ASSERT_TRUE(d.click(window, at::firstStyle, 1, 300));
        d.shot(QStringLiteral("style"));
        ASSERT_TRUE(d.click(window, pickerNext, 1, 1000));
    }
    // Each Next of a step page saves the position: the walk goes on once the file says so.
    const auto next = [&](int step) {
        const QByteArray expected =
            QStringLiteral(R"({"currentStep":%1,"hasCompletedOnboarding":false})").arg(step).toUtf8();
        return d.click(window, at::stepNext, 1, 300) &&
               waitUntil([&] { return fileio::readAll(onboardingFile).value_or("") == expected; }, 10000) &&
               (pauseFor(700), true);
    };
    ASSERT_TRUE(d.click(window, at::firstAnswer, 1, 300));
    d.shot(QStringLiteral("use-case"));
    ASSERT_TRUE(next(3));
    ASSERT_TRUE(d.click(window, at::firstAnswer, 1, 300));
    d.shot(QStringLiteral("source"));
    ASSERT_TRUE(next(4));
    d.shot(QStringLiteral("data-control"));
    ASSERT_TRUE(next(5));
    d.shot(QStringLiteral("permissions"));
    ASSERT_TRUE(next(6));
    pauseFor(800);
    d.shot(QStringLiteral("microphone"));
    ASSERT_TRUE(d.click(window, at::microphoneYes));
    ASSERT_TRUE(next(7));
    ASSERT_TRUE(d.xdotool({"keydown", "Control_R"}));
    d.shot(QStringLiteral("shortcut-held"));
    ASSERT_TRUE(d.xdotool({"keyup", "Control_R"}));
    ASSERT_TRUE(d.click(window, at::shortcutYes));
    ASSERT_TRUE(next(8));
    d.shot(QStringLiteral("languages"));
    ASSERT_TRUE(d.click(window, at::languagesYes));
    ASSERT_TRUE(next(9));

    // The e-mail step titles the window as a mail composer; holding the hotkey dictates into the
    // mock body, formatted as an e-mail.
    ASSERT_TRUE(
        waitUntil([&] { return d.windowName(window) == QStringLiteral("New Email Composition"); }, 5000))
        << d.windowName(window).toStdString();
    d.shot(QStringLiteral("email-step"));
    ASSERT_TRUE(d.holdHotkey(2000));
    const auto email = newTranscript({});
    ASSERT_TRUE(email) << log().toStdString();
    const QString emailText = QStringLiteral("Hi,\n\n%1\n\nBest regards").arg(kStandinText);
    EXPECT_EQ(email->second, emailText);
    EXPECT_EQ(requestsTo("/llm/email"), 1);
    EXPECT_EQ(requestsTo("/llm/normal"), 0);
    pauseFor(500);
    d.shot(QStringLiteral("email-dictated"));
    ASSERT_TRUE(d.click(window, at::emailBody, 1, 300));
    ASSERT_TRUE(d.key(QStringLiteral("ctrl+a")) && d.key(QStringLiteral("ctrl+c")));
    pauseFor(300);
    EXPECT_EQ(d.clipboard().value_or("").trimmed(), emailText);

    // The notes step: the window has its own title back and the dictation is a plain one.
    ASSERT_TRUE(next(10));
    EXPECT_EQ(d.windowName(window), QStringLiteral("Dashboard"));
    ASSERT_TRUE(d.holdHotkey(2000));
    const auto note = newTranscript({email->first});
    ASSERT_TRUE(note) << log().toStdString();
    EXPECT_EQ(note->second, QString::fromLatin1(kStandinText));
    EXPECT_EQ(requestsTo("/llm/email"), 1);
    pauseFor(500);
    d.shot(QStringLiteral("notes-dictated"));
    ASSERT_TRUE(d.click(window, at::notesBody, 1, 300));
    ASSERT_TRUE(d.key(QStringLiteral("ctrl+a")) && d.key(QStringLiteral("ctrl+c")));
    pauseFor(300);
    EXPECT_EQ(d.clipboard().value_or("").trimmed(), QString::fromLatin1(kStandinText));

    // 3. The final screen: "Start Now!" completes onboarding and the tutorial panel hangs from the
    // top of the screen; it has two pages and closes with "Done".
    ASSERT_TRUE(next(11));
    pauseFor(1500); // the entrance
    d.shot(QStringLiteral("final"));
    ASSERT_TRUE(d.click(window, at::startNow, 1, 300));
    ASSERT_TRUE(waitUntil(
        [&] {
            return fileio::readAll(onboardingFile).value_or("") ==
                   R"({"currentStep":11,"hasCompletedOnboarding":true})";
        },
        5000))
        << fileio::readAll(onboardingFile).value_or("").toStdString();
    ASSERT_TRUE(waitUntil([&] { return !d.windows(QStringLiteral("^Tutorial$")).isEmpty(); }, 5000));
    pauseFor(1500); // expanded, its content shown
    d.shot(QStringLiteral("tutorial-first-page"));
    const QString tutorial = d.windows(QStringLiteral("^Tutorial$")).first();
    ASSERT_TRUE(d.click(tutorial, at::tutorialButton, 1, 500));
    d.shot(QStringLiteral("tutorial-second-page"));
    ASSERT_FALSE(d.windows(QStringLiteral("^Tutorial$")).isEmpty()) << "the first button only turns the page";
    ASSERT_TRUE(d.click(tutorial, at::tutorialDone, 1, 300));
    EXPECT_TRUE(waitUntil([&] { return d.windows(QStringLiteral("^Tutorial$")).isEmpty(); }, 3000))
        << "Done closes the tutorial";
    EXPECT_EQ(opened(), QByteArray()) << "Done must not open a suggested application";
    d.shot(QStringLiteral("dashboard"));

    // 4. Dictation into another program's text field.
    test::WishTarget target;
    ASSERT_TRUE(target.start(display, QStringLiteral("Walk target")));
    ASSERT_TRUE(d.holdHotkey(2000));
    const auto dictated = newTranscript({email->first, note->first});
    ASSERT_TRUE(dictated) << log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return target.text().contains(QString::fromLatin1(kStandinText)); }, 5000))
        << target.text().toStdString();
    d.shot(QStringLiteral("dictated-into-wish"));

    // 5. Home lists it first: re-transcribe rewrites that transcript (and only it) from a new
    // upload of its recording; delete (confirmed) removes its file and its recording.
    ASSERT_TRUE(d.activate(window));
    pauseFor(500);
    ASSERT_TRUE(d.click(window, at::firstRowCopy, 1, 500));
    EXPECT_EQ(d.clipboard().value_or(""), QString::fromLatin1(kStandinText));
    const QString transcripts = dataDir() + QStringLiteral("/Transcripts/");
    const auto before = [&](const QString& id) { return QFileInfo(transcripts + id).lastModified(); };
    const QDateTime emailTime = before(email->first), noteTime = before(note->first);
    const QDateTime dictatedTime = before(dictated->first);
    const QString recording = [&] {
        const auto saved = json::tryDecode(fileio::readAll(transcripts + dictated->first).value_or(""));
        return QUrl(QString::fromStdString(saved ? saved->value("audioURL", std::string()) : std::string()))
            .toLocalFile();
    }();
    ASSERT_TRUE(QFileInfo::exists(recording)) << recording.toStdString();
    const int uploads = requestsTo("/environments/production/predict");
    ASSERT_TRUE(d.click(window, at::firstRowRetranscribe, 1, 300));
    d.shot(QStringLiteral("retranscribing"));
    ASSERT_TRUE(waitForLog(QStringLiteral("Result of retranscribe is:"), 20000));
    EXPECT_TRUE(waitUntil([&] { return before(dictated->first) > dictatedTime; }, 5000))
        << "the row was not rewritten";
    EXPECT_EQ(requestsTo("/environments/production/predict"), uploads + 1);
    EXPECT_EQ(before(email->first), emailTime);
    EXPECT_EQ(before(note->first), noteTime);

    ASSERT_TRUE(d.click(window, at::firstRowDelete, 1, 800));
    d.shot(QStringLiteral("delete-confirmation"));
    ASSERT_TRUE(QFileInfo::exists(transcripts + dictated->first)) << "deleted before it was confirmed";
    ASSERT_TRUE(d.click(window, at::confirmDelete, 1, 500));
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(transcripts + dictated->first); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(recording));
    EXPECT_EQ(transcriptFiles().size(), 2);
    d.shot(QStringLiteral("deleted"));

    // 6. Closing the window keeps the program in the tray; "Quit Tarrow" ends it after the app
    // session's last row is written.
    ASSERT_TRUE(d.activate(window));
    ASSERT_TRUE(d.key(QStringLiteral("alt+F4")));
    EXPECT_TRUE(waitUntil([&] { return d.windows(QStringLiteral("^Dashboard$")).isEmpty(); }, 5000));
    pauseFor(500);
    ASSERT_EQ(app.state(), QProcess::Running) << "closing the window must not quit";
    d.shot(QStringLiteral("closed-to-tray"));
    // The menu takes its time to map on a busy machine: its last entry is clicked once it covers
    // the desktop there.
    const QColor desktopUnderQuit = d.pixel(QStringLiteral("root"), at::quitTarrowBlank);
    ASSERT_TRUE(d.clickScreen(at::trayIcon, 3, 0));
    EXPECT_TRUE(waitUntil(
        [&] { return d.pixel(QStringLiteral("root"), at::quitTarrowBlank) != desktopUnderQuit; }, 10000))
        << "the tray menu did not open";
    pauseFor(300);
    d.shot(QStringLiteral("tray-menu"));
    const QDateTime quitAt = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(d.clickScreen(at::quitTarrow, 1, 0));
    ASSERT_TRUE(programEnded(10000)) << "Quit Tarrow did not end the program\n" << log().toStdString();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(log().contains(QStringLiteral("Ending session - Length:")));
    EXPECT_FALSE(log().contains(QStringLiteral("Failed to upsert session log")));

    // The backend outlived the program (see the launcher): the session's row carries the end.
    const auto sessions = backend("/__control/rows?table=sessions");
    ASSERT_TRUE(sessions.is_array()) << sessions.dump();
    std::optional<nlohmann::ordered_json> last;
    for (const auto& row : sessions)
        if (row.value("user_id", std::string()) == "11111111-1111-4111-8111-111111111111" &&
            (!last || row.value("end_time", std::string()) > last->value("end_time", std::string())))
            last = row;
    ASSERT_TRUE(last) << sessions.dump();
    const QDateTime ended = QDateTime::fromString(
        QString::fromStdString(last->value("end_time", std::string())), Qt::ISODateWithMs);
    EXPECT_GE(ended.toMSecsSinceEpoch(), quitAt.toMSecsSinceEpoch() - 1000) << last->dump();
    EXPECT_EQ(last->value("transcript_count", 0), 3) << last->dump();
}

// The term stored in the offline backend's data file for Alice; false before it is there.
bool backendKeepsTerm(const QString& dataFile, const QByteArray& term)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(dataFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT doc FROM table_rows WHERE tbl = 'users' AND instr(doc, ?) > 0", -1,
                           &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, term.constData(), int(term.size()), SQLITE_TRANSIENT);
        found = sqlite3_step(stmt) == SQLITE_ROW;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return found;
}

// A returning user: onboarding done long ago, fast transcription on, and the keyring holds a
// session the program's offline backend has never issued: its data file was damaged since, so it is
// kept aside, a new one made and a toast says so. The loader gives way to the sign-in page at once;
// the user signs in and adds a dictionary term. The backend dies under the running program: it is
// started again on the same port and knows the session, so the user stays on the dashboard and the
// next dictation (a sentence the microphone hears) is recognised from the stream and pasted;
// re-transcribing it from Home recognises the uploaded recording. The user quits and starts the
// program again: it opens on the dashboard without asking to sign in, and the dictionary still
// holds the term.
TEST_F(NewUserWalk, AReturningUserIsKeptSignedInWithTheDictionaryAcrossRestarts)
{
    test::Desktop& d = *desktop;
    if (!test::SpokenSentences::available())
        TARROW_MISSING_TOOL() << "needs festival with the cmu_us_slt_arctic_hts voice and sox";
    test::SpokenSentences spoken{QStringLiteral(TARROW_SPOKEN_DIR)};
    const QString sentence = test::dictatedSentences()[3];
    const QString sentenceFile = spoken.wav(sentence);
    ASSERT_FALSE(sentenceFile.isEmpty());
    // The microphone hears what is played into a sink of its own: a source remapped from that
    // sink's monitor (a monitor itself is no microphone) is the default source.
    ASSERT_EQ(
        test::PrivatePulseServer::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                         QStringLiteral("sink_name=voicebox")}),
        0);
    ASSERT_EQ(test::PrivatePulseServer::pactl(
                  {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                   QStringLiteral("source_name=heard"), QStringLiteral("master=voicebox.monitor")}),
              0);
    ASSERT_EQ(
        test::PrivatePulseServer::pactl({QStringLiteral("set-default-source"), QStringLiteral("heard")}), 0);
    // The program's own backend this time, not the launcher that outlives it: it is the one to die.
    QFile::remove(runDir() + QStringLiteral("/tarrow_standin"));
    ASSERT_TRUE(
        QFile::link(QStringLiteral(TARROW_STANDIN_BINARY), runDir() + QStringLiteral("/tarrow_standin")));
    QDir().mkpath(dataDir() + QStringLiteral("/Preferences"));
    ASSERT_EQ(fileio::writeAtomically(dataDir() + QStringLiteral("/Preferences/onboarding.json"),
                                      R"({"currentStep":11,"hasCompletedOnboarding":true})"),
              QString());
    ASSERT_EQ(fileio::writeAtomically(dataDir() + QStringLiteral("/Preferences/preferences.json"),
                                      R"({"fastTranscriptionEnabled":true,"hasCompletedOnboarding":true})"),
              QString());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    AuthSession kept;
    kept.accessToken = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.e30.never-issued-by-this-backend");
    kept.refreshToken = QStringLiteral("refresh-token-never-issued-by-this-backend");
    kept.expiresIn = 3600;
    kept.expiresAt = QDateTime::currentDateTimeUtc().addSecs(3000);
    kept.user.id = QStringLiteral("11111111-1111-4111-8111-111111111111");
    kept.user.email = QStringLiteral("alice@example.com");
    KeychainSessionStore keyring;
    test::runTask(keyring.save(json::encode(kept.toStored())));
    ASSERT_FALSE(keyring.usingFallback());
    const QString dataFile = dataDir() + QStringLiteral("/Database/offline-backend.sqlite");
    QDir().mkpath(dataDir() + QStringLiteral("/Database"));
    for (const char* journal : {"-wal", "-shm"})
        QFile::remove(dataFile + QLatin1String(journal));
    ASSERT_EQ(fileio::writeAtomically(dataFile, QByteArray(4096, '#')), QString());

    startProgram();
    ASSERT_TRUE(app.waitForStarted(test::kProgramStartMs));
    ASSERT_TRUE(waitForLog(QStringLiteral("[Shell] Showing the page: auth"), test::kProgramStartMs))
        << log().toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("User lookup failed, retrying")));
    EXPECT_TRUE(log().contains(QStringLiteral("[Offline] The data file could not be read; it was kept as ")))
        << log().toStdString();
    EXPECT_EQ(QDir(dataDir() + QStringLiteral("/Database"))
                  .entryList({QStringLiteral("offline-backend.sqlite.corrupt-*")}, QDir::Files)
                  .size(),
              1);
    ASSERT_TRUE(findMainWindow());
    pauseFor(1000);
    d.shot(QStringLiteral("returning-sign-in-with-toast"));

    ASSERT_NO_FATAL_FAILURE(enterAddressAndChooseLogIn(d, window));
    ASSERT_TRUE(d.click(window, at::passwordField));
    ASSERT_TRUE(d.type(QStringLiteral("alice-password-1")));
    ASSERT_TRUE(d.click(window, at::logIn));
    ASSERT_TRUE(waitForLog(QStringLiteral("[Shell] Showing the page: dashboard"), 20000))
        << log().toStdString();
    pauseFor(1000);
    d.shot(QStringLiteral("returning-dashboard"));

    // A term of her own, stored by the backend in the data folder. The page is read once the
    // announcement's banner above it has come, which moves it down.
    const QByteArray term = "Quillonwick";
    ASSERT_TRUE(waitForLog(QStringLiteral("Fetched announcement:"), 20000));
    ASSERT_TRUE(waitForPixel(d, window, at::sidebarHomeSelected, showsSelectedRow)) << "no dashboard";
    ASSERT_TRUE(d.click(window, at::sidebarDictionary, 1, 1500));
    ASSERT_TRUE(waitForPixel(d, window, at::sidebarDictionarySelected, showsSelectedRow))
        << "no dictionary row";
    d.shot(QStringLiteral("dictionary"));
    ASSERT_TRUE(d.click(window, at::termField, 1, 300));
    ASSERT_TRUE(d.type(QString::fromLatin1(term)));
    ASSERT_TRUE(d.key(QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([&] { return backendKeepsTerm(dataFile, term); }, 15000)) << log().toStdString();
    // The list as the backend gave it at sign-in, and the term searched for: the list's one row.
    EXPECT_TRUE(log().contains(QStringLiteral("Loaded 1 glossary items from server"))) << log().toStdString();
    ASSERT_TRUE(d.click(window, at::termSearch, 1, 300));
    ASSERT_TRUE(d.type(QString::fromLatin1(term)));
    pauseFor(1500);
    d.shot(QStringLiteral("term-added"));

    // The backend dies.
    qint64 backend = 0;
    for (QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(app.processId())); tasks.hasNext();)
        for (const QByteArray& child :
             fileio::readAll(tasks.next() + QStringLiteral("/children")).value_or("").split(' '))
            if (const qint64 pid = child.trimmed().toLongLong();
                pid > 0 && fileio::readAll(QStringLiteral("/proc/%1/comm").arg(pid))
                               .value_or("")
                               .startsWith("tarrow_standin"))
                backend = pid;
    ASSERT_GT(backend, 0);
    ::kill(pid_t(backend), SIGKILL);
    ASSERT_TRUE(
        waitForLog(QStringLiteral("[Offline] The local backend runs again on"), test::kProgramStartMs))
        << log().toStdString();
    const QString again =
        log().section(QStringLiteral("[Offline] The local backend runs again on "), 1).section('\n', 0, 0);
    const QString first =
        log().section(QStringLiteral("[Offline] Using the local backend on "), 1).section('\n', 0, 0);
    EXPECT_EQ(again.trimmed(), first.trimmed()) << "same settings: the same port";
    // Until the new backend's speech model is loaded a stream's words can come after the flush's
    // wait, and the upload is used; that is right, but this walk is about the stream.
    // The new backend's own line: on two busy cores the first one may be killed before its
    // low-priority warm-up has loaded anything.
    const QString modelLoaded = QStringLiteral("tarrow_standin: the speech model is loaded");
    ASSERT_TRUE(waitUntil(
        [&] {
            return log()
                .section(QStringLiteral("[Offline] The local backend runs again on "), 1)
                .contains(modelLoaded);
        },
        test::kSpeechModelLoadMs))
        << log().toStdString();

    // It knows the session: the next dictation goes through without signing in again.
    test::WishTarget target;
    ASSERT_TRUE(target.start(display, QStringLiteral("Walk target")));
    // The first walk's transcripts are still in the shared data folder.
    const QStringList earlier = transcriptFiles();
    // The sentence plays while the hotkey is held, once capture has started.
    const int captures = log().count(QStringLiteral("Started capture on device"));
    ASSERT_TRUE(d.xdotool({"keydown", "Control_R"}));
    EXPECT_TRUE(waitUntil([&] { return log().count(QStringLiteral("Started capture on device")) > captures; },
                          10000));
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("paplay"), {QStringLiteral("--device=voicebox"), sentenceFile}), 0);
    ASSERT_TRUE(d.xdotool({"keyup", "Control_R"}));
    const auto dictated = newTranscript(earlier);
    ASSERT_TRUE(dictated) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("using whisper")))
        << "the stream's words are used\n"
        << linesWith(QStringLiteral("[whisper]")).toStdString();
    // How well the words were recognised is the accuracy bench's and the recognition tests' matter:
    // a sentence captured in real time starts at another moment each run, and the errors move.
    EXPECT_FALSE(dictated->second.trimmed().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return target.text().contains(dictated->second); }, 5000))
        << target.text().toStdString();
    d.shot(QStringLiteral("dictated-after-the-restart"));
    EXPECT_EQ(log().count(QStringLiteral("[Shell] Showing the page: auth")), 1) << log().toStdString();

    // Re-transcribing it from Home uploads the recording again and its words replace the row's.
    const QString transcripts = dataDir() + QStringLiteral("/Transcripts/");
    const QDateTime dictatedTime = QFileInfo(transcripts + dictated->first).lastModified();
    const auto savedRow = [&] {
        return json::tryDecode(fileio::readAll(transcripts + dictated->first).value_or(""));
    };
    const auto dictatedRow = savedRow();
    ASSERT_TRUE(dictatedRow);
    const std::string recording = dictatedRow->value("audioURL", std::string());
    const int uploads = log().count(QStringLiteral("ASR BODY IS:"));
    ASSERT_TRUE(d.activate(window));
    ASSERT_TRUE(d.click(window, at::sidebarHomeSelected, 1, 300));
    ASSERT_TRUE(waitForPixel(d, window, at::sidebarHomeSelected, showsSelectedRow)) << "no Home page";
    pauseFor(500);
    ASSERT_TRUE(d.click(window, at::firstRowRetranscribe, 1, 300));
    ASSERT_TRUE(waitForLog(QStringLiteral("Result of retranscribe is:"), 30000)) << log().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return QFileInfo(transcripts + dictated->first).lastModified() > dictatedTime; }, 5000));
    pauseFor(200);
    const auto saved = savedRow();
    ASSERT_TRUE(saved);
    const QString uploadedText = QString::fromStdString(saved->value("text", std::string()));
    EXPECT_EQ(log().count(QStringLiteral("ASR BODY IS:")), uploads + 1) << "one upload of the recording";
    // The row holds what the upload's words came to (the log gives only their length).
    EXPECT_FALSE(uploadedText.trimmed().isEmpty());
    EXPECT_TRUE(
        log().contains(QStringLiteral("Result of retranscribe is: (%1 characters)").arg(uploadedText.size())))
        << uploadedText.toStdString();
    EXPECT_EQ(saved->value("audioURL", std::string()), recording) << "the same recording";
    d.shot(QStringLiteral("retranscribed-after-the-restart"));

    app.terminate();
    ASSERT_TRUE(programEnded(10000));
    EXPECT_EQ(app.exitCode(), 0);

    // The next start: straight to the dashboard with the kept session, the term still there.
    const int before = log().size();
    startProgram();
    ASSERT_TRUE(app.waitForStarted(test::kProgramStartMs));
    ASSERT_TRUE(waitUntil(
        [&] { return log().mid(before).contains(QStringLiteral("[Shell] Showing the page: dashboard")); },
        test::kProgramStartMs))
        << log().mid(before).toStdString();
    EXPECT_FALSE(log().mid(before).contains(QStringLiteral("[Shell] Showing the page: auth")))
        << log().mid(before).toStdString();
    ASSERT_TRUE(findMainWindow());
    ASSERT_TRUE(waitUntil([&] { return log().mid(before).contains(QStringLiteral("Fetched announcement:")); },
                          20000));
    pauseFor(1000);
    d.shot(QStringLiteral("next-start-dashboard"));
    // A window opened straight on the dashboard lays its sidebar out as one that signed in does.
    ASSERT_TRUE(waitForPixel(d, window, at::sidebarHomeSelected, showsSelectedRow)) << "no dashboard";
    ASSERT_TRUE(d.click(window, at::sidebarDictionary, 1, 1500));
    ASSERT_TRUE(waitForPixel(d, window, at::sidebarDictionarySelected, showsSelectedRow))
        << "no dictionary row";
    ASSERT_TRUE(d.click(window, at::termSearch, 1, 300));
    ASSERT_TRUE(d.type(QString::fromLatin1(term)));
    pauseFor(1500);
    d.shot(QStringLiteral("next-start-dictionary"));
    // The backend gave the dictionary back with the term (the fixture's term and hers).
    EXPECT_TRUE(log().mid(before).contains(QStringLiteral("Loaded 2 glossary items from server")))
        << log().mid(before).toStdString();
    EXPECT_TRUE(backendKeepsTerm(dataFile, term));
    EXPECT_FALSE(log().mid(before).contains(QStringLiteral("Failed to load glossary from server")));

    app.terminate();
    ASSERT_TRUE(programEnded(10000));
    EXPECT_EQ(app.exitCode(), 0);
}

// Offline, as a new user without the fixture account: nothing is configured and the program's own
// backend sends no mail. The user signs up with an address and password of their own; the page says
// the account is ready (no mail to wait for) and its "Log in" leads to the log-in page, where the
// password signs the user in and onboarding begins. After a restart the user is still signed in.
TEST_F(NewUserWalk, ANewUserSignsUpOfflineLogsInReachesOnboardingAndStaysSignedIn)
{
    test::Desktop& d = *desktop;
    // The program's own backend, as users get it (no inspection routes, no mail), on a fresh data
    // folder and an empty keyring: nobody has signed in on this machine before.
    QFile::remove(runDir() + QStringLiteral("/tarrow_standin"));
    ASSERT_TRUE(
        QFile::link(QStringLiteral(TARROW_STANDIN_BINARY), runDir() + QStringLiteral("/tarrow_standin")));
    QDir(dataDir()).removeRecursively();
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    KeychainSessionStore keyring;
    test::runTask(keyring.clear());

    startProgram();
    ASSERT_TRUE(app.waitForStarted(test::kProgramStartMs));
    ASSERT_TRUE(waitForLog(QStringLiteral("[Shell] Showing the page: auth"), test::kProgramStartMs))
        << log().toStdString();
    ASSERT_TRUE(findMainWindow());
    pauseFor(1500);

    const QString email = QStringLiteral("nina.newbie@example.org");
    const QString password = QStringLiteral("sunny-days-42");
    ASSERT_TRUE(d.click(window, at::emailField));
    ASSERT_TRUE(d.type(email));
    ASSERT_TRUE(d.click(window, at::continueWithEmail, 1, 0));
    ASSERT_TRUE(waitForPixel(d, window, at::twoColumnPanel, showsTwoColumnPanel)) << "no registration page";
    // The page puts the focus in the name field by itself; Return there goes on to the password (the
    // address is filled in), and Return in the password field creates the account.
    pauseFor(1000);
    ASSERT_TRUE(d.type(QStringLiteral("Nina Newbie")));
    ASSERT_TRUE(d.key(QStringLiteral("Return")));
    pauseFor(300);
    ASSERT_TRUE(d.type(password));
    d.shot(QStringLiteral("offline-sign-up"));
    ASSERT_TRUE(d.key(QStringLiteral("Return")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Vercel response was: User registered successfully"), 20000))
        << log().toStdString();
    pauseFor(1000);
    d.shot(QStringLiteral("offline-account-ready"));

    // "Log in" (it holds the keyboard): the log-in page on the new address, which focuses the
    // password field by itself.
    ASSERT_TRUE(d.key(QStringLiteral("space")));
    ASSERT_TRUE(waitForPixel(d, window, at::logInButton, showsLogInButton)) << "no log-in page";
    pauseFor(1000);
    ASSERT_TRUE(d.type(password));
    d.shot(QStringLiteral("offline-log-in"));
    ASSERT_TRUE(d.key(QStringLiteral("Return")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Successfully fetched user info"), 20000)) << log().toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("[Shell] Showing the page: onboarding"), 20000))
        << log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return isPrimaryFill(d.pixel(window, at::welcomeNextFill)); }, 20000))
        << d.pixel(window, at::welcomeNextFill).name().toStdString();
    d.shot(QStringLiteral("offline-new-user-welcome"));
    EXPECT_FALSE(log().contains(QStringLiteral("Email not confirmed"))) << log().toStdString();

    app.terminate();
    ASSERT_TRUE(programEnded(10000));
    EXPECT_EQ(app.exitCode(), 0);

    // The next start goes on with onboarding, signed in, without the sign-in page.
    const int before = log().size();
    startProgram();
    ASSERT_TRUE(app.waitForStarted(test::kProgramStartMs));
    ASSERT_TRUE(
        waitUntil([&] { return log().mid(before).contains(QStringLiteral("[Shell] Showing the page: ")); },
                  test::kProgramStartMs))
        << log().mid(before).toStdString();
    EXPECT_TRUE(log().mid(before).contains(QStringLiteral("[Shell] Showing the page: onboarding")))
        << log().mid(before).toStdString();
    EXPECT_FALSE(log().mid(before).contains(QStringLiteral("[Shell] Showing the page: auth")));
    ASSERT_TRUE(findMainWindow());
    pauseFor(1500);
    d.shot(QStringLiteral("offline-new-user-after-restart"));

    app.terminate();
    ASSERT_TRUE(programEnded(10000));
    EXPECT_EQ(app.exitCode(), 0);
}

} // namespace
} // namespace tarrow
