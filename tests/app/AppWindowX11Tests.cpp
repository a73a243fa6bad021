// The real program on a private X server: the fixed-size window's hints, a window destroyed from
// outside that "Open Dashboard" (here: a second start) brings back, and a hotkey that does nothing
// before anyone has signed in.
#include "platform/input/FocusedWindow.h"
#include "platform/input/XvfbServer.h"
#include "support/MissingTool.h"
#include "support/TestHelpers.h"
#include "support/ThirdPartyX11.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

QProcessEnvironment programEnvironment(const QTemporaryDir& home, const QByteArray& display)
{
    QProcessEnvironment env = environmentFor(display);
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    QDir().mkpath(home.filePath("runtime"));
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TARROW_PLATFORM", "sim");
    // Drawn as users get it (GL, here Mesa's llvmpipe), whatever the caller's environment says.
    env.remove("QT_QUICK_BACKEND");
    env.remove("QSG_RHI_BACKEND");
    return env;
}

} // namespace

TEST(AppWindowX11, FixedSizeHintsAndAWindowDestroyedFromOutsideComesBack)
{
    if (!XvfbServer::available() || !hasPrograms({"openbox", "xdotool", "xprop"}))
        TARROW_MISSING_TOOL() << "needs Xvfb, openbox, xdotool and xprop";
    XvfbServer x;
    ASSERT_TRUE(x.start(QStringLiteral("1280x1024x24"))); // room for the whole window
    Openbox openbox;
    ASSERT_TRUE(openbox.start(x.display()));

    QTemporaryDir home;
    const QProcessEnvironment env = programEnvironment(home, x.display());
    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(TARROW_APP_BINARY), {});
    ASSERT_TRUE(first.waitForStarted(kProgramStartMs));
    QByteArray output;
    const auto dashboardWindow = [&]() -> QByteArray {
        output += first.readAll();
        const auto found =
            runX11Client(x.display(), "xdotool", {"search", "--onlyvisible", "--name", "^Dashboard$"});
        return found ? found->trimmed().split('\n').value(0) : QByteArray();
    };
    QByteArray window;
    const bool shown = waitUntil([&] { return !(window = dashboardWindow()).isEmpty(); }, kProgramStartMs);
    if (!shown) first.kill();
    ASSERT_TRUE(shown) << output.toStdString();

    // Fixed size: equal minimum and maximum, so openbox offers no maximise.
    const auto hints =
        runX11Client(x.display(), "xprop", {"-id", QString::fromLatin1(window), "WM_NORMAL_HINTS"});
    ASSERT_TRUE(hints);
    EXPECT_TRUE(hints->contains("minimum size: 964 by 651")) << hints->toStdString();
    EXPECT_TRUE(hints->contains("maximum size: 964 by 651")) << hints->toStdString();
    QByteArray actions;
    waitUntil(
        [&] {
            actions = runX11Client(x.display(), "xprop",
                                   {"-id", QString::fromLatin1(window), "_NET_WM_ALLOWED_ACTIONS"})
                          .value_or(QByteArray());
            return actions.contains("_NET_WM_ACTION_CLOSE");
        },
        5000);
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE")) << actions.toStdString();

    // Destroyed from outside: gone from the screen, the program still running.
    ASSERT_TRUE(runX11Client(x.display(), "xdotool", {"windowclose", QString::fromLatin1(window)}));
    EXPECT_TRUE(waitUntil([&] { return dashboardWindow().isEmpty(); }, 10000));
    ASSERT_EQ(first.state(), QProcess::Running) << output.toStdString();

    // A second start hands "Open Dashboard" to the first, which shows a window again.
    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(TARROW_APP_BINARY), {});
    const bool handedOver =
        waitUntil([&] { return second.state() == QProcess::NotRunning; }, kProgramStartMs);
    if (!handedOver) second.kill();
    second.waitForFinished();
    EXPECT_TRUE(handedOver && second.exitCode() == 0) << second.readAll().toStdString();
    QByteArray again;
    const bool back = waitUntil([&] { return !(again = dashboardWindow()).isEmpty(); }, 20000);
    first.kill();
    first.waitForFinished();
    output += first.readAll();
    EXPECT_TRUE(back) << output.toStdString();
    EXPECT_NE(again, window) << "a new X window";
}

// On the sign-in page nobody is signed in: holding the dictation hotkey (Right Ctrl) opens no
// microphone, shows nothing and saves nothing, and the key reaches the focused application as any
// other key does.
TEST(AppHotkeyX11, TheHotkeyDoesNothingBeforeSignIn)
{
    if (!XvfbServer::available() || !hasPrograms({"xdotool"}))
        TARROW_MISSING_TOOL() << "needs Xvfb and xdotool";
    XvfbServer x;
    ASSERT_TRUE(x.start());
    QTemporaryDir home;
    QProcessEnvironment env = programEnvironment(home, x.display());
    env.insert("TARROW_PLATFORM", "linux"); // the real keyboard tap on this X server
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(TARROW_APP_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(kProgramStartMs));
    QByteArray output;
    const bool signInShown =
        waitUntil([&] { return (output += app.readAll()).contains("[Shell] Showing the page: auth"); },
                  kProgramStartMs);
    if (!signInShown) app.kill();
    ASSERT_TRUE(signInShown) << output.toStdString();

    FocusedWindow other(x.display());
    ASSERT_TRUE(runX11Client(x.display(), "xdotool", {"keydown", "105"}));
    const bool seen = waitUntil([&] { return other.events().contains("Control_R"); }, 10000);
    // Held as long as a short dictation; a recording would have started by now.
    waitUntil([&] { return (output += app.readAll()).contains("recording"); }, 1500);
    ASSERT_TRUE(runX11Client(x.display(), "xdotool", {"keyup", "105"}));
    waitUntil([&] { return other.events().contains("^Control_R"); }, 10000);
    waitUntil([&] { return (output += app.readAll()).contains("Processing audio"); }, 1500);
    const QDir recordings(home.filePath("data/TarrowMac/Recordings"));
    const QStringList saved = recordings.entryList(QDir::Files);
    const QDir transcripts(home.filePath("data/TarrowMac/Transcripts"));
    const QStringList written = transcripts.entryList(QDir::Files);
    app.kill();
    app.waitForFinished();
    output += app.readAll();

    EXPECT_TRUE(seen) << "the focused window never got Right Ctrl: "
                      << other.events().join(u',').toStdString();
    EXPECT_EQ(other.events().join(u','), QStringLiteral("Control_R,^Control_R"));
    EXPECT_TRUE(saved.isEmpty()) << saved.join(u',').toStdString();
    EXPECT_TRUE(written.isEmpty()) << written.join(u',').toStdString();
    for (const char* started : {"Setting TranscriptionPipeline status to .recording", "No available input!",
                                "Recording preflight failed!", "Processing audio url"})
        EXPECT_FALSE(output.contains(started)) << started << "\n" << output.toStdString();
}
