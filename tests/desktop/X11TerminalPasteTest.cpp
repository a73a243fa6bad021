// Pasting into terminal emulators under openbox on a private X server: xterm and a VTE terminal
// (sakura) run `cat` on a raw tty, so every byte the paste delivers lands in a file. Ctrl+V would
// arrive there as the single byte ^V.
#include "DesktopTestSupport.h"
#include "X11TestEnvironment.h"
#include "desktop/PasteCoordinator.h"
#include "platform/foundation/Logger.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "platform/pasteboard/linux/QtPasteboard.h"
#include "platform/workspace/linux/X11Workspace.h"
#include "support/MissingTool.h"
#include "support/ThirdPartyX11.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

struct Terminal
{
    const char* program;
    const char* windowClass;
    // xterm gets the script as separate words after -e, while sakura's -x gets a single string "sh
    // <script>" for the terminal to run.
    QStringList (*args)(const QString& script);
};

const Terminal kTerminals[] = {
    {"xterm", "XTerm",
     [](const QString& script) {
         return QStringList{QStringLiteral("-geometry"), QStringLiteral("60x10+0+0"), QStringLiteral("-e"),
                            QStringLiteral("sh"), script};
     }},
    {"sakura", "Sakura",
     [](const QString& script) {
         return QStringList{QStringLiteral("-x"), QStringLiteral("sh ") + script};
     }},
};

// Reuses ChildProcess's m_process. The terminal's own stdout and stderr go to the null device, so
// only what the shell inside writes to files is observed.
class TerminalProcess : public ChildProcess
{
public:
    bool start(const QByteArray& display, const Terminal& terminal, const QString& dir, const QString& script)
    {
        m_process.setWorkingDirectory(dir);
        m_process.setProcessEnvironment(environmentFor(display));
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QString::fromLatin1(terminal.program), terminal.args(script));
        // This only waits for the terminal process to exist; whether its shell is running is
        // checked separately through the "ready" file.
        return m_process.waitForStarted(5000);
    }
};

class X11TerminalPasteTest : public ::testing::TestWithParam<Terminal>
{
protected:
    // Skips when Xvfb or any needed program is missing. Otherwise it starts openbox before any
    // terminal so the terminal's window is managed and can become active, and it gives the
    // coordinator the workspace so it can see which application is frontmost.
    void SetUp() override
    {
        if (!X11TestEnvironment::xserver) TARROW_MISSING_TOOL() << "Xvfb is not available";
        if (!hasPrograms({"openbox", "xprop", QString::fromLatin1(GetParam().program)}))
            TARROW_MISSING_TOOL() << "needs openbox, xprop and " << GetParam().program;
        display = X11TestEnvironment::xserver->display();
        ASSERT_TRUE(wm.start(display));
        ASSERT_TRUE(dir.isValid());
        coordinator.setWorkspace(&workspace);
    }
    // Returns an empty array while the file does not exist yet, so waitUntil can poll it before
    // the script has created it.
    QByteArray fileText(const QString& name) const
    {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QByteArray display;
    Openbox wm;
    QTemporaryDir dir;
    VirtualClock clock;
    QtPasteboard board;
    // These members are built before SetUp runs, so they cannot use the display member; they fall
    // back to an empty display name when no server started.
    X11InputPlatform input{X11TestEnvironment::xserver ? X11TestEnvironment::xserver->display()
                                                       : QByteArray()};
    KeyboardLayoutDetector layout{input.keyboardLayout()};
    X11Workspace workspace{X11TestEnvironment::xserver ? X11TestEnvironment::xserver->display()
                                                       : QByteArray()};
    // The coordinator is constructed from board, the key synthesizer, layout and clock. All of
    // them are declared above it, so they are initialized first.
    PasteCoordinator coordinator{board, input.keySynthesizer(), layout, clock};
    LogCapture log;
};

TEST_P(X11TerminalPasteTest, DictationReachesTheShellAndTheClipboardComesBack)
{
    const Terminal& terminal = GetParam();
    // The user's own clipboard, to be put back after the paste.
    board.setContent({{PasteboardType::plainText, QByteArrayLiteral("the user's copy")}});
    // stty raw -echo turns off the tty's line discipline, so a Ctrl+V would reach cat as byte 0x16
    // instead of being interpreted. "ready" is written only after stty, so seeing it means raw
    // mode is in effect. exec makes cat, writing to "out", replace the shell.
    const QString script = dir.filePath(QStringLiteral("cat.sh"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("stty raw -echo\nprintf ready > ready\nexec cat > out\n");
    }
    TerminalProcess process;
    ASSERT_TRUE(process.start(display, terminal, dir.path(), script));
    ASSERT_TRUE(waitUntil([&] { return fileText(QStringLiteral("ready")) == "ready"; }, 20000))
        << terminal.program << " did not start its shell";
    ASSERT_TRUE(waitUntil(
        [&] {
            // The paste keystroke depends on which application is frontmost, so the test waits
            // until the terminal's class, e.g. "XTerm", is what the workspace reports.
            const auto front = workspace.frontmostApplication();
            return front && front->localizedName == QLatin1String(terminal.windowClass);
        },
        10000))
        << terminal.program << " is not the active window";

    // task->has_value() turns true once the paste task finishes; its value tells whether the paste
    // succeeded.
    auto task = start(coordinator.pasteText(QStringLiteral("dictated text")));
    // The dictation has to appear on the clipboard first, since the keystroke pastes from it.
    ASSERT_TRUE(waitUntil([&] { return board.string() == QStringLiteral("dictated text"); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return task->has_value(); }, 10000));
    EXPECT_TRUE(task->value());
    // On failure the bytes are printed in hex so control bytes show, e.g. "16" for a Ctrl+V that
    // arrived as ^V.
    EXPECT_TRUE(waitUntil([&] { return fileText(QStringLiteral("out")) == "dictated text"; }, 10000))
        << "the terminal got: " << fileText(QStringLiteral("out")).toHex().constData();
    // For a terminal the coordinator is expected to send Shift+Insert rather than Ctrl+V.
    EXPECT_TRUE(log.contains("pasting with Shift+Insert"));

    // Advancing the virtual clock by the restore delay triggers putting the user's clipboard back
    // without waiting in real time.
    clock.advance(PasteCoordinator::kPlainRestoreMs);
    EXPECT_EQ(board.string(), QStringLiteral("the user's copy"));
}

INSTANTIATE_TEST_SUITE_P(Terminals, X11TerminalPasteTest, ::testing::ValuesIn(kTerminals),
                         [](const auto& info) { return std::string(info.param.program); });

// isTerminal is given the class as localizedName and the instance as bundleIdentifier. The cases
// include terminals and non-terminals, where class and instance sometimes differ, e.g.
// "Gnome-terminal" and "gnome-terminal-server".
TEST(PasteCoordinatorTerminals, KnownByWindowClassOrInstance)
{
    const struct
    {
        const char* cls;
        const char* instance;
        bool terminal;
    } cases[] = {
        {"XTerm", "xterm", true},
        {"Gnome-terminal", "gnome-terminal-server", true},
        {"Xfce4-terminal", "xfce4-terminal", true},
        {"konsole", "konsole", true},
        {"kitty", "kitty", true},
        {"Alacritty", "Alacritty", true},
        {"URxvt", "urxvt", true},
        {"Sakura", "sakura", true},
        {"Google Chrome", "com.google.Chrome", false},
        {"Gedit", "gedit", false},
        {"Code", "code", false},
    };
    for (const auto& c : cases) {
        RunningApplication app;
        app.localizedName = QString::fromLatin1(c.cls);
        app.bundleIdentifier = QString::fromLatin1(c.instance);
        EXPECT_EQ(PasteCoordinator::isTerminal(app), c.terminal) << c.cls;
    }
}

} // namespace
