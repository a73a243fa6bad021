// The code editor's explorer and file selection against a real Qt window read through AT-SPI on a
// private X server: the files of its tree are found, selecting "main.py" leaves that row selected,
// and the window gets Ctrl+a and Ctrl+l, also under a French layout.
#include "ExplorerTestSupport.h"
#include "X11TestEnvironment.h"
#include "desktop/explorers/CursorFileSelection.h"
#include "platform/accessibility/linux/AtspiAccessibility.h"
#include "platform/input/linux/X11InputPlatform.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
// Last: Xlib's macros would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

void markActive(const QByteArray& display, unsigned long window)
{
    Display* dpy = XOpenDisplay(display.constData());
    ASSERT_NE(dpy, nullptr);
    const long value = long(window);
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XSetInputFocus(dpy, Window(window), RevertToParent, CurrentTime);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

// The tree window program; "ready <window> <pid>" first, then commands.
class TreeTargetProcess
{
public:
    bool start()
    {
        m_process.setProgram(QStringLiteral(TREE_TARGET_PATH));
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(5000)) return false;
        const QList<QByteArray> ready = readLine(15000).split(' ');
        if (ready.size() != 3 || ready[0] != "ready") return false;
        m_window = ready[1].toULongLong();
        return true;
    }
    ~TreeTargetProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) m_process.kill();
        m_process.waitForFinished(2000);
    }
    QString ask(const QByteArray& command)
    {
        m_process.write(command + "\n");
        const QByteArray line = readLine(10000);
        return QString::fromUtf8(line.mid(line.indexOf(':') + 1));
    }
    unsigned long window() const { return m_window; }
    qint32 pid() const { return qint32(m_process.processId()); }

private:
    QByteArray readLine(int timeoutMs)
    {
        if (!waitUntil([&] { return m_process.canReadLine(); }, timeoutMs)) return {};
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
    unsigned long m_window = 0;
};

class X11ExplorerTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (!X11TestEnvironment::xserver || !X11TestEnvironment::session)
            GTEST_SKIP() << "no Xvfb or dbus-daemon";
        if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            GTEST_SKIP() << "no AT-SPI bus";
        if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            GTEST_SKIP() << "no setxkbmap";
        ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"),
                                    {QStringLiteral("-display"),
                                     QString::fromLatin1(X11TestEnvironment::xserver->display()),
                                     QString::fromLatin1(GetParam())}),
                  0);
    }
};

TEST_P(X11ExplorerTest, FindsFilesSelectsMainPyAndSendsTheShortcuts)
{
    TreeTargetProcess target;
    ASSERT_TRUE(target.start());
    markActive(X11TestEnvironment::xserver->display(), target.window());

    AtspiAccessibility ax;
    VirtualClock clock;
    X11InputPlatform input(X11TestEnvironment::xserver->display());
    const auto pointer = input.keySynthesizer().pointerPosition();
    CursorExplorer::Sources sources{[pointer] { return pointer; }, [] { return std::optional<double>(768); },
                                    [] { return qint64(0); }};
    auto explorer = std::make_shared<CursorExplorer>(ax, AXReader(), sources);

    // The window registers with the accessibility bus on its own time.
    QVariantMap files;
    ASSERT_TRUE(waitUntil(
        [&] {
            files = explorer->explore(target.pid()).value(QStringLiteral("files")).toMap();
            return files.contains(QStringLiteral("main.py"));
        },
        20000))
        << "files: " << files.keys().join(',').toStdString();
    for (const char* name : {"src", "app.ts", "util.py", "README.md"})
        EXPECT_TRUE(files.contains(name)) << name;
    EXPECT_EQ(explorer->currentWindowTitle(), "main.py");

    AXGuard guard(clock);
    Preferences prefs;
    CursorFileSelection selection(
        guard, input.keySynthesizer(), input.keyboardLayout(), [&] { return prefs; }, clock);
    // main.py is mentioned and is the window's own file: selected twice, it stays selected.
    drive(selection.selectMentionedFiles(explorer, QStringLiteral("please look at main.py"), files), clock);
    EXPECT_TRUE(waitUntil([&] { return target.ask("selected") == QStringLiteral("main.py"); }, 5000));
    QString keys;
    EXPECT_TRUE(waitUntil(
        [&] {
            keys = target.ask("keys");
            return keys.contains(QStringLiteral("ctrl+L"));
        },
        5000))
        << keys.toStdString();
    const QStringList presses = keys.split(',');
    ASSERT_GE(presses.size(), 2) << keys.toStdString();
    EXPECT_TRUE(presses[presses.size() - 2].startsWith(QStringLiteral("ctrl+A@"))) << keys.toStdString();
    EXPECT_TRUE(presses.last().startsWith(QStringLiteral("ctrl+L@"))) << keys.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11ExplorerTest, ::testing::Values("us", "fr"));

} // namespace
