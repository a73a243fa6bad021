// Reading a real Qt text field through AT-SPI: the focused element of the frontmost application,
// its text around the caret, its selection, and the window title from the window manager's
// properties (the test plays the window manager by marking the target's window active).
#include "DesktopTestSupport.h"
#include "X11TestEnvironment.h"
#include "desktop/AccessibilityHelpers.h"
#include "desktop/SmartInsertions.h"
#include "platform/accessibility/linux/AtspiAccessibility.h"
#include "platform/workspace/linux/X11Workspace.h"

#include "support/MissingTool.h"
#include <QFile>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

TEST(AtspiReadTest, ReadsFocusedFieldOfTheFrontmostApplication)
{
    if (!X11TestEnvironment::xserver || !X11TestEnvironment::session)
        TARROW_MISSING_TOOL() << "no Xvfb or dbus-daemon";
    if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
        TARROW_MISSING_TOOL() << "no AT-SPI bus";

    PasteTargetProcess target;
    ASSERT_TRUE(target.start({QStringLiteral("--text"), QStringLiteral("abc"), QStringLiteral("--select"),
                              QStringLiteral("1"), QStringLiteral("2")},
                             true));
    markActive(X11TestEnvironment::xserver->display(), target.window());

    VirtualClock clock;
    AXGuard guard(clock);
    AtspiAccessibility ax;
    X11Workspace workspace(X11TestEnvironment::xserver->display());
    AXUIHelpers ui(ax, guard);
    AccessibilityHelpers helpers(workspace, ui);

    // The target registers with the accessibility bus on its own time.
    ASSERT_TRUE(waitUntil([&] { return finish(ui.focusedElement()).has_value(); }, kProgramStartMs));
    EXPECT_TRUE(ax.isProcessTrusted(false));

    EXPECT_EQ(finish(SmartInsertions::textBeforeCaret(ui)), SmartInsertions::Around("a", "c"));
    EXPECT_EQ(finish(helpers.getSelectedText()), "b");

    // The accessibility switch of an application turns on the desktop's accessibility.
    ASSERT_TRUE(turnDesktopAccessibilityOff());
    EXPECT_FALSE(isDesktopAccessibilityOn());
    EXPECT_TRUE(helpers.setManualAccessibility(true, qint32(target.pid()), QStringLiteral("Paste target")));
    EXPECT_TRUE(isDesktopAccessibilityOn());

    const auto info = finish(helpers.getFrontmostAppInfo());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->pid, target.pid());
    EXPECT_EQ(info->windowTitle, "Paste target");
    EXPECT_NE(info->appName, "Unknown");
}

} // namespace

namespace {

// On a fresh session the desktop's accessibility is off, and a Qt editor then publishes nothing:
// the grant turns it on, so an editor started afterwards gives the text around its caret.
TEST(AtspiReadTest, TheGrantTurnsOnAccessibilityForAQtEditorStartedAfterIt)
{
    if (!X11TestEnvironment::xserver || !X11TestEnvironment::session)
        TARROW_MISSING_TOOL() << "no Xvfb or dbus-daemon";
    if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
        TARROW_MISSING_TOOL() << "no AT-SPI bus";
    VirtualClock clock;
    AXGuard guard(clock);
    AtspiAccessibility ax;
    AXUIHelpers ui(ax, guard);
    ASSERT_TRUE(turnDesktopAccessibilityOff());
    EXPECT_TRUE(ax.isProcessTrusted(false)) << "the permissions step finds the grant";
    EXPECT_TRUE(isDesktopAccessibilityOn());

    PasteTargetProcess target; // without the toolkit's own switch: it follows the desktop's
    ASSERT_TRUE(target.start({QStringLiteral("--text"), QStringLiteral("plain zAB"),
                              QStringLiteral("--select"), QStringLiteral("8"), QStringLiteral("8")}));
    markActive(X11TestEnvironment::xserver->display(), target.window());
    ASSERT_TRUE(waitUntil([&] { return finish(ui.focusedElement()).has_value(); }, kProgramStartMs));
    const auto around = finish(SmartInsertions::textBeforeCaret(ui));
    EXPECT_EQ(around, SmartInsertions::Around(QStringLiteral("plain zA"), QStringLiteral("B")));
    // Right after a word: the dictation goes in with a space in front, lowercased.
    EXPECT_TRUE(SmartInsertions::needsLeadingSpace(around.first, around.second));
    EXPECT_EQ(
        SmartInsertions::adaptToContext(QStringLiteral("Open util.py please."), around.first, around.second),
        QStringLiteral(" open util.py please. "));
}

TEST(AtspiReadTest, CaretOffsetsCountUserVisibleCharacters)
{
    // AT-SPI counts code points: with "é" written as e + combining accent, the caret before "x"
    // is offset 7 but character 6. Taken raw, all the text would count as before the caret.
    if (!X11TestEnvironment::xserver || !X11TestEnvironment::session)
        TARROW_MISSING_TOOL() << "no Xvfb or dbus-daemon";
    if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
        TARROW_MISSING_TOOL() << "no AT-SPI bus";

    PasteTargetProcess target;
    ASSERT_TRUE(target.start({QStringLiteral("--text"), QStringLiteral("e\u0301tude x"),
                              QStringLiteral("--select"), QStringLiteral("7"), QStringLiteral("7")},
                             true));
    markActive(X11TestEnvironment::xserver->display(), target.window());
    VirtualClock clock;
    AXGuard guard(clock);
    AtspiAccessibility ax;
    AXUIHelpers ui(ax, guard);
    ASSERT_TRUE(waitUntil([&] { return finish(ui.focusedElement()).has_value(); }, kProgramStartMs));

    EXPECT_EQ(finish(SmartInsertions::textBeforeCaret(ui)),
              SmartInsertions::Around(QStringLiteral("e\u0301tude "), QStringLiteral("x")));
    const auto element = finish(ui.focusedElement());
    ASSERT_TRUE(element.has_value());
    EXPECT_EQ(finish(ui.stringForRange(*element, 0, 2)), QStringLiteral("e\u0301t"));
}

// Emoji outside the first plane before the caret: AT-SPI counts code points and GTK does so, while
// Qt's bridge counts UTF-16 units. Either way the caret stays between "A" and "B", the symbols are
// left out of the text around it, and a character range reads the characters it names.
const QString kEmojiText = QStringLiteral("emoji \U0001F44D\U0001F3FD \U0001F600 zAB");
constexpr qint64 kCharacterOfZ = 10; // "emoji " 6, thumbs with its skin tone 1, " " 1, face 1, " " 1

void expectExactAroundTheCaret(qint64 pid)
{
    VirtualClock clock;
    AXGuard guard(clock);
    AtspiAccessibility ax;
    AXUIHelpers ui(ax, guard);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto element = finish(ui.focusedElement());
            return element && element->node()->pid() == pid;
        },
        kProgramStartMs));
    EXPECT_EQ(finish(SmartInsertions::textBeforeCaret(ui)),
              SmartInsertions::Around(QStringLiteral("emoji   zA"), QStringLiteral("B")));
    const auto element = finish(ui.focusedElement());
    ASSERT_TRUE(element.has_value());
    EXPECT_EQ(finish(ui.stringForRange(*element, kCharacterOfZ, 2)), QStringLiteral("zA"));
    EXPECT_EQ(finish(ui.stringForRange(*element, 6, 1)), QStringLiteral("\U0001F44D\U0001F3FD"));
}

TEST(AtspiReadTest, EmojiBeforeTheCaretInAQtFieldKeepTheCaretInPlace)
{
    if (!X11TestEnvironment::xserver || !X11TestEnvironment::session)
        TARROW_MISSING_TOOL() << "no Xvfb or dbus-daemon";
    if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
        TARROW_MISSING_TOOL() << "no AT-SPI bus";

    // The Qt field selects by UTF-16 index.
    const QString caret = QString::number(kEmojiText.indexOf(QLatin1Char('B')));
    PasteTargetProcess target;
    ASSERT_TRUE(
        target.start({QStringLiteral("--text"), kEmojiText, QStringLiteral("--select"), caret, caret}, true));
    markActive(X11TestEnvironment::xserver->display(), target.window());
    expectExactAroundTheCaret(target.pid());
}

TEST(AtspiReadTest, EmojiBeforeTheCaretInAGtkFieldKeepTheCaretInPlace)
{
    if (!X11TestEnvironment::xserver || !X11TestEnvironment::session)
        TARROW_MISSING_TOOL() << "no Xvfb or dbus-daemon";
    if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
        TARROW_MISSING_TOOL() << "no AT-SPI bus";
    if (!GtkTextTargetProcess::available()) TARROW_MISSING_TOOL() << "no python3 with GTK 3 bindings";

    // The GTK field selects by code point.
    const QString caret =
        QString::number(kEmojiText.left(kEmojiText.indexOf(QLatin1Char('B'))).toUcs4().size());
    GtkTextTargetProcess target;
    ASSERT_TRUE(
        target.start({QStringLiteral("--text"), kEmojiText, QStringLiteral("--select"), caret, caret}));
    // GTK marks its field focused only while its window has the keyboard.
    markActive(X11TestEnvironment::xserver->display(), target.window(), true);
    expectExactAroundTheCaret(target.pid());
}

} // namespace
