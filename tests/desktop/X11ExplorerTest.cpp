// The code editor's explorer and file selection against a real Qt window read through AT-SPI on a
// private X server: the files of its tree are found, selecting "main.py" leaves that row selected,
// and the window gets Ctrl+a and Ctrl+l, also under a French layout.
#include "ExplorerTestSupport.h"
#include "X11TestEnvironment.h"
#include "desktop/explorers/ContextExplorers.h"
#include "desktop/explorers/CursorFileSelection.h"
#include "desktop/explorers/GeneralWebExplorer.h"
#include "platform/accessibility/linux/AtspiAccessibility.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "platform/ocr/OCR.h"
#include "platform/workspace/linux/X11Workspace.h"

#include "support/MissingTool.h"
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// The tree window program; "ready <window> <pid>" first, then commands.
class TreeTargetProcess : public TargetProcess
{
public:
    bool start(const QStringList& args = {})
    {
        return launch(QStringLiteral(TREE_TARGET_PATH), args, true).size() == 3;
    }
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
    const auto guards = std::make_shared<AXGuardPool>();
    TreeTargetProcess target;
    ASSERT_TRUE(target.start());
    markActive(X11TestEnvironment::xserver->display(), target.window(), true);

    AtspiAccessibility ax;
    VirtualClock clock;
    X11InputPlatform input(X11TestEnvironment::xserver->display());
    const auto pointer = input.keySynthesizer().pointerPosition();
    CursorExplorer::Sources sources{[pointer] { return pointer; }, [] { return std::optional<double>(768); },
                                    [] { return qint64(0); }};
    auto explorer = std::make_shared<CursorExplorer>(ax, AXReader(guards), sources);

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

// The path a dictation takes: the exploration at recording start picks the editor's explorer by
// the application's name, and the action the default processor gets after the insertion selects
// the mentioned file on that same explorer.
TEST_P(X11ExplorerTest, DictationIntoTheEditorSelectsTheFileItMentionsThroughTheExploration)
{
    TreeTargetProcess target;
    ASSERT_TRUE(target.start({QStringLiteral("Cursor")}));
    markActive(X11TestEnvironment::xserver->display(), target.window(), true);

    VirtualClock clock;
    AtspiAccessibility ax;
    AXGuard guard(clock);
    AXUIHelpers axHelpers(ax, guard);
    X11Workspace workspace(X11TestEnvironment::xserver->display());
    AccessibilityHelpers helpers(workspace, axHelpers);
    X11InputPlatform input(X11TestEnvironment::xserver->display());
    ContextExplorers explorers(helpers, axHelpers, input.keySynthesizer(),
                               ContextExplorers::Sources{{}, [] { return std::optional<double>(768); }, {}},
                               clock);
    Preferences prefs;
    CursorFileSelection selection(
        guard, input.keySynthesizer(), input.keyboardLayout(), [&] { return prefs; }, clock);
    const auto action = explorers.cursorAction(selection);

    // The window registers with the accessibility bus on its own time.
    QVariantMap files;
    ASSERT_TRUE(waitUntil(
        [&] {
            std::optional<std::optional<ExploredApp>> explored;
            [](QCoro::Task<std::optional<ExploredApp>> t, auto& out) -> QCoro::Task<> {
                out = co_await std::move(t);
            }(explorers.exploreFrontmostApp(), explored);
            if (!waitUntil([&] { return explored.has_value(); }, 10000) || !*explored) return false;
            EXPECT_EQ((*explored)->appInfo.appName, QStringLiteral("Cursor"));
            files = (*explored)->appInfo.additionalInfo.value(QStringLiteral("files")).toMap();
            return files.contains(QStringLiteral("util.py"));
        },
        20000))
        << "files: " << files.keys().join(',').toStdString();

    const std::function<void()> afterInsertion = action(QStringLiteral("open util.py please"), files);
    ASSERT_TRUE(afterInsertion) << "the exploration's editor explorer reaches the action";
    afterInsertion();
    // util.py is selected with the keys, then the window's own file main.py last.
    QString keys;
    EXPECT_TRUE(waitUntil(
        [&] {
            clock.advance(10);
            keys = target.ask("keys");
            return keys.contains(QStringLiteral("ctrl+L"));
        },
        10000))
        << keys.toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            clock.advance(10);
            return target.ask("selected") == QStringLiteral("main.py");
        },
        10000));

    // A later exploration of another application leaves nothing to act on.
    markActive(X11TestEnvironment::xserver->display(), 0);
    std::optional<std::optional<ExploredApp>> other;
    [](QCoro::Task<std::optional<ExploredApp>> t, auto& out) -> QCoro::Task<> {
        out = co_await std::move(t);
    }(explorers.exploreFrontmostApp(), other);
    ASSERT_TRUE(waitUntil([&] { return other.has_value(); }, 10000));
    EXPECT_FALSE(action(QStringLiteral("open util.py please"), files));
}

// Any other application: the names on screen become the glossary, the items of a closed menu do
// not, and two labels laid out apart stay two names.
TEST(X11GeneralExplorerTest, GlossaryHoldsTheNamesShowingAndOnlyThose)
{
    const auto guards = std::make_shared<AXGuardPool>();
    if (!X11TestEnvironment::xserver || !X11TestEnvironment::session)
        TARROW_MISSING_TOOL() << "no Xvfb or dbus-daemon";
    if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
        TARROW_MISSING_TOOL() << "no AT-SPI bus";
    TreeTargetProcess target;
    ASSERT_TRUE(target.start({QStringLiteral("Editor")}));
    markActive(X11TestEnvironment::xserver->display(), target.window(), true);

    AtspiAccessibility ax;
    QStringList glossary;
    ASSERT_TRUE(waitUntil(
        [&] {
            GeneralWebExplorer explorer(ax, AXReader(guards),
                                        [](const QString& text) { return OCR::extractProperNouns(text); });
            glossary = explorer.explore(target.pid()).value(QStringLiteral("glossary")).toStringList();
            return glossary.contains(QStringLiteral("Ada Lovelace")) ||
                   glossary.contains(QStringLiteral("Ada Lovelace  Grace Hopper"));
        },
        20000))
        << glossary.join('|').toStdString();
    EXPECT_TRUE(glossary.contains(QStringLiteral("Ada Lovelace"))) << glossary.join('|').toStdString();
    EXPECT_TRUE(glossary.contains(QStringLiteral("Grace Hopper"))) << glossary.join('|').toStdString();
    for (const char* hidden : {"Export Report", "Print Preview", "Page Setup"})
        EXPECT_FALSE(glossary.join('|').contains(QString::fromLatin1(hidden))) << hidden;
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11ExplorerTest, ::testing::Values("us", "fr"));

} // namespace
