// The file selection after a dictation into the code editor: which names are taken from the text,
// and the exact clicks and keys posted, under a French layout too.
#include "desktop/explorers/CursorFileSelection.h"
#include "ExplorerTestSupport.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/sim/SimKeySynthesizer.h"
#include "platform/input/sim/SimKeyboardLayout.h"

#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;
using Posted = SimKeySynthesizer::Posted;
using Kind = Posted::Kind;

namespace {

TEST(CursorFileSelectionTest, ExtractsMentionedFileNames)
{
    // A path part is dropped (utils/helpers.ts gives helpers.ts), and surrounding brackets and
    // quotes are not part of the name. A text with no dotted token gives an empty list.
    const QList<QPair<QString, QStringList>> cases{
        {"Look at main.py and utils/helpers.ts, please.", {"main.py", "helpers.ts"}},
        {"Fix (index.html) and \"app.module.ts\".", {"index.html", "app.module.ts"}},
        {"Check the café.md notes", {"café.md"}}, // word characters are Unicode
        {"Edit .env now", {".env"}},              // the fallback keeps the leading dot
        {"Nothing here", {}},
        {"version 1.2 is out", {"1.2"}}, // the pattern takes any dotted token
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CursorFileSelection::extractFileNames(text), expected) << text;
}

// prefs is read through a lambda on each use, so a test can change it after construction. files
// comes from one explore(100) call in the constructor body, after every member exists.
class CursorFileSelectionFlow : public ::testing::Test
{
protected:
    CursorFileSelectionFlow()
        : ax(explorerFixture("cursor.json")), guard(clock),
          explorer(std::make_shared<CursorExplorer>(
              ax, AXReader(std::make_shared<AXGuardPool>()),
              CursorExplorer::Sources{[] { return std::optional<QPointF>(QPointF(50, 60)); },
                                      [] { return std::optional<double>(1000); }, [] { return qint64(0); }})),
          selection(
              guard, keys, layout, [this] { return prefs; }, clock)
    {
        files = explorer->explore(100).value("files").toMap();
    }

    // drive keeps virtual time moving while the selection waits and reads, until the coroutine
    // ends.
    void select(const QString& text) { drive(selection.selectMentionedFiles(explorer, text, files), clock); }

    QStringList actions() const
    {
        QStringList out;
        for (const auto& a : ax.actions())
            out.append(a.element + ":" + a.action);
        return out;
    }

    // The click sequence at (400, 300), then Control with the given key code, then Control+L, each
    // as a down and up pair.
    static QList<Posted> shortcutAndClick(quint16 a)
    {
        return {{Kind::Warp, 0, false, 0, QPointF(400, 300)},
                {Kind::MouseButton, 0, true, 0, QPointF(400, 300)},
                {Kind::MouseButton, 0, false, 0, QPointF(400, 300)},
                {Kind::Key, a, true, ModifierFlag::Control, {}},
                {Kind::Key, a, false, ModifierFlag::Control, {}},
                {Kind::Key, VirtualKey::L, true, ModifierFlag::Control, {}},
                {Kind::Key, VirtualKey::L, false, ModifierFlag::Control, {}}};
    }

    VirtualClock clock;
    SimAccessibility ax;
    AXGuard guard;
    SimKeySynthesizer keys;
    SimKeyboardLayout layout;
    Preferences prefs;
    std::shared_ptr<CursorExplorer> explorer;
    CursorFileSelection selection;
    QVariantMap files;
};

TEST_F(CursorFileSelectionFlow, SelectsMentionedFileThenTheWindowsOwnFile)
{
    select("Refactor app.ts please");
    // The mentioned file with the editor click and keys, then the window's own file, no keys.
    EXPECT_EQ(actions(), QStringList({"row-app:AXPress", "row-main2:AXPress"}));
    // The layout left unset here gives VirtualKey::A for the letter a.
    EXPECT_EQ(keys.posted(), shortcutAndClick(VirtualKey::A));
}

TEST_F(CursorFileSelectionFlow, FrenchLayoutTakesTheKeyThatTypesA)
{
    // AZERTY: "a" sits where Q is on a US keyboard, "q" where A is.
    std::array<quint16, 26> letters{};
    const auto us = SimKeyboardLayout::usQwerty();
    // letters starts as the US key code of each letter from a to z, with index 0 for a.
    for (int i = 0; i < 26; ++i)
        letters[i] = us.value(QString(QChar('a' + i))).keyCode;
    // After the swap, the letter a sits on the US q key and q on the US a key.
    std::swap(letters[0], letters['q' - 'a']);
    layout.setLayout(KeyboardInputSource{"fr", "French"}, SimKeyboardLayout::lettersAt(letters));

    select("Refactor app.ts please");
    // The shortcut is posted with the key that types a under the new layout, not with
    // VirtualKey::A.
    EXPECT_EQ(keys.posted(), shortcutAndClick(us.value("q").keyCode));
}

TEST_F(CursorFileSelectionFlow, LayoutWithoutTheKeyStopsThatFile)
{
    layout.setLayout(KeyboardInputSource{"xx", "No letters"}, {});
    select("Refactor app.ts please");
    // Both rows are still pressed; only the key part of the shortcut is dropped.
    EXPECT_EQ(actions(), QStringList({"row-app:AXPress", "row-main2:AXPress"}));
    EXPECT_EQ(keys.posted(), shortcutAndClick(0).mid(0, 3)); // clicked, no key posted
}

TEST_F(CursorFileSelectionFlow, ClickFallsBackToMenuThenFocus)
{
    select("see README.md");
    // The press on README.md is followed by AXShowMenu and then by setting AXFocused, tried in
    // turn. The window's own file is pressed last as in the other cases.
    EXPECT_EQ(actions(), QStringList({"row-readme:AXPress", "row-readme:AXShowMenu", "row-main2:AXPress"}));
    ASSERT_EQ(ax.writes().size(), 1);
    EXPECT_EQ(ax.writes()[0].element, "row-readme");
    EXPECT_EQ(ax.writes()[0].attribute, "AXFocused");
}

TEST_F(CursorFileSelectionFlow, SwitchedOffSelectsNothing)
{
    // The file reference switch being off wins over automatic enter: no rows are pressed and no
    // keys or clicks are posted.
    prefs.cursorFileReference = false;
    prefs.cursorAutomaticEnter = true;
    select("Refactor app.ts please");
    EXPECT_TRUE(actions().isEmpty());
    EXPECT_TRUE(keys.posted().isEmpty());
}

TEST_F(CursorFileSelectionFlow, AutomaticEnterRestoresClicksAndPressesReturn)
{
    prefs.cursorAutomaticEnter = true;
    // The text names no files, so nothing is pressed, yet automatic enter still acts.
    select("no files at all");
    EXPECT_TRUE(actions().isEmpty());
    // Saved at (50, 940) from the bottom; back at (50, 60) from the top.
    const QList<Posted> expected{{Kind::Warp, 0, false, 0, QPointF(50, 60)},
                                 {Kind::MouseButton, 0, true, 0, QPointF(50, 60)},
                                 {Kind::MouseButton, 0, false, 0, QPointF(50, 60)},
                                 {Kind::Key, VirtualKey::Return, true, 0, {}},
                                 {Kind::Key, VirtualKey::Return, false, 0, {}}};
    EXPECT_EQ(keys.posted(), expected);
}

TEST_F(CursorFileSelectionFlow, UnexploredExplorerSelectsNothing)
{
    const auto guards = std::make_shared<AXGuardPool>();
    // An explorer that never ran explore and has empty Sources leads to no presses and no posted
    // events, even with automatic enter on.
    auto fresh = std::make_shared<CursorExplorer>(ax, AXReader(guards), CursorExplorer::Sources{});
    prefs.cursorAutomaticEnter = true;
    drive(selection.selectMentionedFiles(fresh, "Refactor app.ts", files), clock);
    EXPECT_TRUE(actions().isEmpty());
    EXPECT_TRUE(keys.posted().isEmpty());
}

} // namespace
