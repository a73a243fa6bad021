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
#include "support/MissingTool.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {

// The tree window program; "ready <window> <pid>" first, then commands.
class TreeTargetProcess : public TargetProcess
{
public:
    bool start() { return launch(QStringLiteral(TREE_TARGET_PATH), {}, true, 15000).size() == 3; }
    QString ask(const QByteArray& command)
    {
        const QByteArray line = askLine(command);
        return QString::fromUtf8(line.mid(line.indexOf(':') + 1));
    }
    qint32 pid() const { return qint32(processId()); }
};

class X11ExplorerTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (!X11TestEnvironment::xserver || !X11TestEnvironment::session)
            TARROW_MISSING_TOOL() << "no Xvfb or dbus-daemon";
        if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            TARROW_MISSING_TOOL() << "no AT-SPI bus";
        if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            TARROW_MISSING_TOOL() << "no setxkbmap";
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
    markActive(X11TestEnvironment::xserver->display(), target.window(), true);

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
