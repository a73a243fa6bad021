// The code editor's window title, its file tree (left outline first, rows, expanded folders,
// cleaning, de-duplication) and the bounded outline search.
#include "ExplorerTestSupport.h"

#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Every explorer built here gets a mouse position of (50, 60), a constant 1000 and an elapsed
// clock that defaults to 0. Time limits therefore never trip unless a test passes its own clock.
CursorExplorer makeExplorer(
    SimAccessibility& ax, std::function<qint64()> elapsed = [] { return qint64(0); })
{
    return CursorExplorer(ax, AXReader(std::make_shared<AXGuardPool>()),
                          {[] { return std::optional<QPointF>(QPointF(50, 60)); },
                           [] { return std::optional<double>(1000); }, std::move(elapsed)});
}

TEST(CursorExplorerTest, WindowFileNameComesBeforeTheFirstSeparator)
{
    // Leading whitespace is trimmed, and a title with no separator, or no title at all, gives an
    // empty name.
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("main.py — demo — Cursor"), QStringLiteral("main.py")},
        {QStringLiteral(" \tapp.ts - demo - Cursor"), QStringLiteral("app.ts")},
        {QStringLiteral("a - b — c"), QStringLiteral("a - b")}, // the em dash wins wherever it is
        {QStringLiteral("Cursor"), QString()},
        {QString(), QString()},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(CursorExplorer::windowFileName(title), expected) << title;
}

TEST(CursorExplorerTest, FindsTheFilesOfTheLeftOutline)
{
    SimAccessibility ax(explorerFixture("cursor.json"));
    CursorExplorer explorer = makeExplorer(ax);
    // One explore call fills the result, the current window and the saved mouse position together.
    const ExplorerResult result = explorer.explore(100);

    EXPECT_EQ(result.value("windowTitle").toString(), "main.py — demo — Cursor");
    EXPECT_EQ(explorer.currentWindowTitle(), "main.py");
    // The y coordinate is flipped against the constant 1000 source: 1000 − 60 = 940.
    EXPECT_EQ(explorer.savedMousePosition(), QPointF(50, 940)); // bottom-left origin
    ASSERT_TRUE(explorer.currentWindow().has_value());
    EXPECT_EQ(explorer.currentWindow()->identity(), "win");

    const QVariantMap files = result.value("files").toMap();
    // Cleaned names; the empty-value row, the panel heading, the collapsed folder's child and the
    // symbol outline on the right are not files.
    EXPECT_EQ(files.keys(), QStringList({"README.md", "app.ts", "lib", "main.py", "src", "utils.py"}));
    // QVariantMap keys come back sorted, so the glossary holds the file names in alphabetical
    // order, not tree order.
    EXPECT_EQ(result.value("glossary").toStringList(), files.keys());
    // Two rows named main.py: the later one (inside src) wins in the map.
    EXPECT_EQ(files.value("main.py").value<AXElement>().identity(), "row-main2");
    EXPECT_EQ(files.value("README.md").value<AXElement>().identity(), "row-readme");
}

TEST(CursorExplorerTest, ItemsCarryPathsAndDirectoryFlags)
{
    const auto guards = std::make_shared<AXGuardPool>();
    SimAccessibility ax(explorerFixture("cursor.json"));
    const AXReader reader(guards);
    // Top-level rows come first in tree order, then the rows of the expanded src folder with path
    // "src". lib is collapsed, so its child does not appear.
    const auto items = filetree::outlineItems(reader, ax.element("tree"));
    QStringList described;
    for (const FileTreeItem& item : items)
        described.append(item.path.value_or(QString()) + "/" + item.name + (item.isDirectory ? ":dir" : "") +
                         (item.isExpanded ? ":open" : ""));
    EXPECT_EQ(described, QStringList({"/src:dir:open", "/main.py", "/utils.py", "/lib:dir", "/README.md",
                                      "src/app.ts", "src/main.py"}));
    // Same name in different folders stays twice; the same row twice is once.
    EXPECT_EQ(filetree::removeDuplicates(items + items).size(), items.size());
}

TEST(CursorExplorerTest, UnreadableTitleOrMissingWebArea)
{
    SimAccessibility ax(explorerFixture("cursor.json"));
    CursorExplorer untitled = makeExplorer(ax);
    // With 101 the window's title cannot be read: the result is empty, yet the window is still
    // recorded.
    EXPECT_TRUE(untitled.explore(101).isEmpty());
    EXPECT_TRUE(untitled.currentWindow().has_value());

    CursorExplorer plain = makeExplorer(ax);
    // With 102 the title is readable but there is no web area, so only the title comes back.
    const ExplorerResult result = plain.explore(102);
    EXPECT_EQ(result, ExplorerResult({{"windowTitle", "Untitled"}}));

    CursorExplorer none = makeExplorer(ax);
    // 999 matches no window: nothing is recorded, but the mouse position is still saved.
    EXPECT_TRUE(none.explore(999).isEmpty());
    EXPECT_FALSE(none.currentWindow().has_value());
    EXPECT_TRUE(none.savedMousePosition().has_value());
}

TEST(CursorExplorerTest, NamesAreCleaned)
{
    // Path prefixes and a → prefix are cut to the last segment, and a trailing slash keeps the
    // name whole. Surrounding whitespace is trimmed, a name that is all whitespace is left as it
    // is, and a trailing arrow with nothing after it stays.
    const QList<QPair<QString, QString>> cases{
        {"src/app.ts", "app.ts"}, {"Go → utils.py", "utils.py"},  {"a/b → c/d.py", "d.py"},
        {"folder/", "folder/"},   {" spaced.md \n", "spaced.md"}, {"  ", "  "},
        {"x → ", "x →"},
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(filetree::cleanName(raw), expected) << raw;
}

TEST(CursorExplorerTest, EmptyRowsListYieldsNothing)
{
    const auto guards = std::make_shared<AXGuardPool>();
    // The outline's AXRows is present but empty, and that empty list is used as it is: the row
    // among its children is not picked up.
    SimAccessibility ax(Json::parse(R"({"elements": {
        "outline": {"AXRole": "AXOutline", "AXRows": [], "AXChildren": [{"ref": "row"}]},
        "row": {"AXRole": "AXRow", "AXTitle": "kept.py"}}})"));
    EXPECT_TRUE(filetree::outlineItems(AXReader(guards), ax.element("outline")).isEmpty());
}

TEST(CursorExplorerTest, ChildrenWalkDescendsThroughNonRows)
{
    const auto guards = std::make_shared<AXGuardPool>();
    // group has a container role and is descended. norole has no role and is skipped together with
    // its child row2. The AXOutlineRow role counts as a row.
    SimAccessibility ax(Json::parse(R"({"elements": {
        "outline": {"AXRole": "AXOutline", "AXChildren": [{"ref": "group"}, {"ref": "norole"}]},
        "group": {"AXRole": "AXGroup", "AXTitle": "wrapper", "AXChildren": [{"ref": "row"}]},
        "norole": {"AXTitle": "skipped.py", "AXChildren": [{"ref": "row2"}]},
        "row2": {"AXRole": "AXRow", "AXTitle": "never.py"},
        "row": {"AXRole": "AXOutlineRow", "AXTitle": "deep.py"}}})"));
    const auto items = filetree::outlineItems(AXReader(guards), ax.element("outline"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, "deep.py");
}

// A wide tree of containers under "root": `containers` siblings, each with one outline inside.
Json siblingContainers(int containers, bool distinctTitles)
{
    return treeFixture([&] {
        QList<QPair<QString, Json>> out;
        QStringList ids;
        for (int i = 0; i < containers; ++i) {
            const QString id = QStringLiteral("c%1").arg(i);
            ids.append(id);
            // All containers share pid 7 and the AXGroup role; without distinctTitles nothing else
            // sets them apart.
            Json c{{"AXRole", "AXGroup"}, {"pid", 7}, {"AXChildren", refs({id + "-o"})}};
            if (distinctTitles) c["AXTitle"] = id.toStdString();
            out.append({id, c});
            // Each outline carries its container's id as title, so the outlines always differ from
            // one another.
            out.append({id + "-o", Json{{"AXRole", "AXOutline"}, {"pid", 7}, {"AXTitle", id.toStdString()}}});
        }
        out.append({"root", Json{{"AXRole", "AXWebArea"}, {"pid", 7}, {"AXChildren", refs(ids)}}});
        return out;
    });
}

TEST(CursorExplorerTest, OutlineSearchSharesKeysOfAlikeSiblings)
{
    const auto guards = std::make_shared<AXGuardPool>();
    // Siblings with equal pid and role and nothing else share one key: only the first is descended.
    SimAccessibility alike(siblingContainers(3, false));
    const auto found = filetree::findElementsWithRoles(AXReader(guards), alike.element("root"), {"AXOutline"},
                                                       [] { return qint64(0); });
    EXPECT_EQ(identities(found), QStringList({"c0-o"}));

    // With distinct titles each container gets its own key, so all three outlines are found.
    SimAccessibility distinct(siblingContainers(3, true));
    EXPECT_EQ(filetree::findElementsWithRoles(AXReader(guards), distinct.element("root"), {"AXOutline"},
                                              [] { return qint64(0); })
                  .size(),
              3);
}

TEST(CursorExplorerTest, OutlineSearchStopsAtItsLimits)
{
    const auto guards = std::make_shared<AXGuardPool>();
    // Node limit: 20000 distinct elements, the outline at the very end is never reached.
    SimAccessibility wide(siblingContainers(10000, true));
    // The tree has 20001 elements: root, 10000 groups and 10000 outlines. Groups are all visited
    // before any outline, so 15000 − 10001 = 4999 outlines fit under the limit.
    const auto found = filetree::findElementsWithRoles(AXReader(guards), wide.element("root"), {"AXOutline"},
                                                       [] { return qint64(0); });
    // The root and 10000 groups, then outlines until 15000 elements were processed.
    EXPECT_EQ(found.size(), 4999);
    // Time limit, tested every 100 elements: a clock past 1.5 s stops at the next check.
    qint64 now = 0;
    // Each call moves the clock a full second, so the limit is exceeded after very few checks. The
    // stop falls among the first 10001 elements, before any outline.
    const auto timed =
        filetree::findElementsWithRoles(AXReader(guards), wide.element("root"), {"AXOutline"}, [&] {
            now += 1000;
            return now;
        });
    EXPECT_TRUE(timed.isEmpty()); // stopped at the 100th element, still among the groups
}

TEST(CursorExplorerTest, OutlineSearchSkipsBeyondDepth30)
{
    const auto guards = std::make_shared<AXGuardPool>();
    SimAccessibility chain(treeFixture([] {
        QList<QPair<QString, Json>> out;
        for (int i = 0; i < 40; ++i) {
            // Outlines sit at n30 and n31. Counting n0 as depth 0, n30 is at depth 30 and found,
            // while n31 at depth 31 is not.
            Json node{{"AXRole", i == 30 || i == 31 ? "AXOutline" : "AXGroup"},
                      {"AXTitle", QStringLiteral("n%1").arg(i).toStdString()}};
            if (i < 39) node["AXChildren"] = refs({QStringLiteral("n%1").arg(i + 1)});
            out.append({QStringLiteral("n%1").arg(i), node});
        }
        return out;
    }));
    const auto found = filetree::findElementsWithRoles(AXReader(guards), chain.element("n0"), {"AXOutline"},
                                                       [] { return qint64(0); });
    EXPECT_EQ(identities(found), QStringList({"n30"}));
}

TEST(CursorExplorerTest, WebAreaSearchEndsInCyclesAndDeepChains)
{
    SimAccessibility ax(treeFixture([] {
        QList<QPair<QString, Json>> out;
        // self is its own child, and loop-a and loop-b point at each other and at self; the search
        // must end without finding a web area.
        out.append({"self", Json{{"AXRole", "AXGroup"}, {"AXChildren", refs({"self", "loop-a"})}}});
        out.append({"loop-a", Json{{"AXRole", "AXGroup"}, {"AXChildren", refs({"loop-b"})}}});
        out.append({"loop-b", Json{{"AXRole", "AXGroup"}, {"AXChildren", refs({"loop-a", "self"})}}});
        for (int i = 0; i < 5000; ++i) {
            Json node{{"AXRole", i == 4999 ? "AXWebArea" : "AXGroup"}};
            if (i < 4999) node["AXChildren"] = refs({QStringLiteral("d%1").arg(i + 1)});
            out.append({QStringLiteral("d%1").arg(i), node});
        }
        return out;
    }));
    CursorExplorer explorer = makeExplorer(ax);
    EXPECT_FALSE(explorer.findWebArea(ax.element("self")).has_value());
    // From d0 the web area is 4999 levels down.
    EXPECT_FALSE(explorer.findWebArea(ax.element("d0")).has_value()); // below depth 100
    // From d4950 it is 4999 − 4950 = 49 levels down, within the limit.
    EXPECT_TRUE(explorer.findWebArea(ax.element("d4950")).has_value());
}

} // namespace
