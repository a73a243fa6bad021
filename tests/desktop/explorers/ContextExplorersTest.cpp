// Choosing the explorer by the frontmost application's exact name, the general and browser
// explorers, and the shared walks' guards against cycles and deep trees.
#include "desktop/explorers/ContextExplorers.h"
#include "ExplorerTestSupport.h"
#include "desktop/explorers/ChromeExplorer.h"
#include "desktop/explorers/GeneralWebExplorer.h"
#include "platform/input/sim/SimKeySynthesizer.h"
#include "platform/workspace/sim/SimWorkspace.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Stands in for the name tagger: the known names the text holds, in order of appearance.
QStringList knownNames(const QString& text)
{
    // Each name is searched for separately, so every occurrence counts: a text naming London twice
    // yields London twice.
    static const QStringList known{"Ada Lovelace", "London", "Grace Hopper", "Alan Turing", "Paris", "Other"};
    QList<QPair<qsizetype, QString>> hits;
    for (const QString& name : known) {
        // Escaping makes each name literal, and the \b anchors keep a name from matching inside a
        // longer word.
        const QRegularExpression word("\\b" + QRegularExpression::escape(name) + "\\b");
        for (auto it = word.globalMatch(text); it.hasNext();)
            hits.append({it.next().capturedStart(), name});
    }
    // Pairs sort by start offset first, so names found in separate passes of the loop come out in
    // text order. Two names starting at the same offset fall back to name order.
    std::sort(hits.begin(), hits.end());
    QStringList out;
    for (const auto& hit : hits)
        out.append(hit.second);
    return out;
}

// Members are built in declaration order, and that order matches what each needs: guard takes
// clock, ui takes ax and guard, helpers takes workspace and ui. explorers takes all of them plus
// keys, the tagger above, a constant 800 source and a callback that ignores its argument.
class ContextExplorersTest : public ::testing::Test
{
protected:
    ContextExplorersTest()
        : ax(explorerFixture("apps.json")), guard(clock), ui(ax, guard), helpers(workspace, ui),
          explorers(helpers, ui, keys, {knownNames, [] { return std::optional<double>(800); }, [](qint64) {}},
                    clock)
    {
    }

    // Makes the given name the only running application and the frontmost one, with bundle id
    // "id." plus the name, then runs one exploration to its end. A nullopt result means either
    // that the exploration returned none or that waitUntil gave up before it finished.
    std::optional<ExploredApp> explore(const QString& name, qint32 pid)
    {
        RunningApplication app;
        app.pid = pid;
        app.localizedName = name;
        app.bundleIdentifier = "id." + name;
        workspace.setRunningApplications({app});
        workspace.setFrontmostPid(pid);
        // The outer optional records that the coroutine finished; the inner one is the
        // exploration's own result.
        std::optional<std::optional<ExploredApp>> out;
        // The lambda runs as a coroutine up to its first suspension; out is filled only when
        // exploreFrontmostApp completes, which waitUntil polls for.
        [](ContextExplorers& e, auto& slot) -> QCoro::Task<> {
            slot = co_await e.exploreFrontmostApp();
        }(explorers, out);
        waitUntil([&] { return out.has_value(); });
        return out.value_or(std::nullopt);
    }

    VirtualClock clock;
    SimAccessibility ax;
    AXGuard guard;
    AXUIHelpers ui;
    SimWorkspace workspace;
    AccessibilityHelpers helpers;
    SimKeySynthesizer keys;
    ContextExplorers explorers;
};

// The same fixture serves five names, and each expectation shows which explorer ran by the keys it
// produced.
TEST_F(ContextExplorersTest, ChoosesTheExplorerByExactName)
{
    const auto general = explore("Notes", 1);
    ASSERT_TRUE(general);
    EXPECT_EQ(general->appInfo.additionalInfo,
              QVariantMap({{"windowTitle", "Untitled"},
                           {"glossary", QStringList({"Ada Lovelace", "London", "Grace Hopper"})}}));
    // Only the Cursor case below gets a code-editor explorer attached; the general explorer leaves
    // it empty.
    EXPECT_FALSE(general->cursorExplorer);

    const auto slack = explore("Slack", 4);
    EXPECT_EQ(slack->appInfo.additionalInfo,
              QVariantMap({{"channels", QStringList({"general"})}, {"dms", QStringList({"Ada"})}}));
    // Lower case is not Slack: the general explorer finds no focused window there.
    EXPECT_TRUE(explore("slack", 4)->appInfo.additionalInfo.isEmpty());

    const auto chrome = explore("Google Chrome", 3);
    EXPECT_EQ(chrome->appInfo.additionalInfo, QVariantMap({{"windowTitle", "Docs"},
                                                           {"url", "example.io/docs"},
                                                           {"glossary", QStringList({"Alan Turing"})}}));

    const auto messages = explore("Messages", 5);
    // The contact is a plain string, while the glossary lists the tagger's names in text order,
    // here two of them.
    EXPECT_EQ(messages->appInfo.additionalInfo.value("currentContact").toString(), "Grace Hopper");
    EXPECT_EQ(messages->appInfo.additionalInfo.value("glossary").toStringList(),
              QStringList({"Grace Hopper", "Paris"}));

    const auto cursor = explore("Cursor", 6);
    EXPECT_EQ(cursor->appInfo.additionalInfo, QVariantMap({{"windowTitle", "app.ts — demo — Cursor"}}));
    ASSERT_TRUE(cursor->cursorExplorer);
    // The attached explorer cuts the window title down to the part before the first separator.
    EXPECT_EQ(cursor->cursorExplorer->currentWindowTitle(), "app.ts");
}

TEST_F(ContextExplorersTest, WindowlessApplicationKeepsItsRecord)
{
    // Even with no window to read, the record still carries the application's name and bundle id,
    // with an empty additionalInfo.
    const auto app = explore("Preview", 2);
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->appInfo.additionalInfo.isEmpty());
    EXPECT_EQ(app->appInfo.appName, "Preview");
    EXPECT_EQ(app->appInfo.bundleId, "id.Preview");

    // With pid 0 no running application matches, so the exploration ends with no record at all,
    // unlike the windowless case above.
    workspace.setFrontmostPid(0);
    std::optional<std::optional<ExploredApp>> none;
    [](ContextExplorers& e, auto& slot) -> QCoro::Task<> {
        slot = co_await e.exploreFrontmostApp();
    }(explorers, none);
    ASSERT_TRUE(waitUntil([&] { return none.has_value(); }));
    EXPECT_FALSE(none->has_value());
}

TEST_F(ContextExplorersTest, NewExplorationStopsTheStaleOne)
{
    // The first exploration hangs in a read; a second one starts; once the read returns, the first
    // makes no further reads.
    Json fixture = explorerFixture("apps.json");
    // A hang entry makes this title read block until releaseHangs, which parks the first
    // exploration partway through its walk.
    fixture["elements"]["general-win"]["AXTitle"] = Json{{"hang", "Slow"}};
    ax.load(fixture);
    RunningApplication app;
    app.pid = 1;
    app.localizedName = "Notes";
    workspace.setRunningApplications({app});
    workspace.setFrontmostPid(1);
    std::optional<std::optional<ExploredApp>> first, second;
    [](ContextExplorers& e, auto& slot) -> QCoro::Task<> {
        slot = co_await e.exploreFrontmostApp();
    }(explorers, first);
    // The second exploration starts only once the first is known to be blocked, so it is the one
    // that makes the first stale.
    ASSERT_TRUE(waitUntil([&] { return ax.hangingReads() == 1; }));
    [](ContextExplorers& e, auto& slot) -> QCoro::Task<> {
        slot = co_await e.exploreFrontmostApp();
    }(explorers, second);
    // This counts reads made after the release. The assertion below only proves some happened; the
    // first exploration's stop shows as its empty glossary.
    const int readsBefore = ax.readCount();
    ax.releaseHangs();
    ASSERT_TRUE(waitUntil([&] { return first.has_value() && second.has_value(); }));
    // The second walked the whole window; the first stopped at once (its title read was the last).
    EXPECT_EQ((*second)->appInfo.additionalInfo.value("glossary").toStringList().size(), 3);
    EXPECT_TRUE((*first)->appInfo.additionalInfo.value("glossary").toStringList().isEmpty());
    EXPECT_GT(ax.readCount(), readsBefore);
}

TEST(ExplorerWalksTest, TextWalkFormatAndDepth)
{
    const auto guards = std::make_shared<AXGuardPool>();
    // Only string attributes give words: b's numeric AXValue 3 never appears in the text, and
    // root's empty description adds no word.
    SimAccessibility ax(Json::parse(R"({"elements": {
        "root": {"AXValue": "v", "AXDescription": "", "AXTitle": "t", "AXChildren": [{"ref": "a"}, {"ref": "b"}]},
        "a": {"AXDescription": "d"},
        "b": {"AXValue": 3, "AXChildren": [{"ref": "c"}]},
        "c": {"AXTitle": "deep"}}})"));
    const AXReader reader(guards);
    EXPECT_EQ(walks::allText(reader, ax.element("root")), "v t d  deep   ");
    // A depth of 2 keeps root and its children a and b but drops the grandchild c, so "deep" is
    // gone.
    EXPECT_EQ(walks::allText(reader, ax.element("root"), 2), "v t d    ");
}

TEST(ExplorerWalksTest, WalksEndInCyclesAndDeepChains)
{
    const auto guards = std::make_shared<AXGuardPool>();
    SimAccessibility ax(treeFixture([] {
        QList<QPair<QString, Json>> out;
        out.append(
            {"self", Json{{"AXRole", "AXGroup"}, {"AXTitle", "s"}, {"AXChildren", refs({"self", "a"})}}});
        out.append({"a", Json{{"AXRole", "AXGroup"}, {"AXTitle", "a"}, {"AXChildren", refs({"b"})}}});
        out.append({"b", Json{{"AXRole", "AXGroup"}, {"AXTitle", "b"}, {"AXChildren", refs({"a", "self"})}}});
        for (int i = 0; i < 5000; ++i) {
            Json node{{"AXRole", "AXGroup"}, {"AXTitle", "x"}};
            if (i < 4999) node["AXChildren"] = refs({QStringLiteral("d%1").arg(i + 1)});
            out.append({QStringLiteral("d%1").arg(i), node});
        }
        return out;
    }));
    const AXReader reader(guards);
    // Each of self, a and b is read once despite the loops.
    EXPECT_EQ(walks::allText(reader, ax.element("self")), "s  a b     ");
    EXPECT_EQ(walks::withRoles(reader, ax.element("self"), {"AXGroup"}).size(), 3);
    // The 5000-link chain is cut at 100 elements, both for text (100 x titles) and for role
    // matches.
    EXPECT_EQ(walks::allText(reader, ax.element("d0")).count('x'), 100);
    EXPECT_EQ(walks::withRoles(reader, ax.element("d0"), {"AXGroup"}).size(), 100);
    // The chain holds no web area at all; the check is that the deep search returns instead of
    // going 5000 levels down.
    EXPECT_FALSE(walks::firstWithRole(reader, ax.element("d0"), "AXWebArea").has_value());
}

TEST(ChromeExplorerTest, AddressFieldComesFirstAndUnfiltered)
{
    const auto guards = std::make_shared<AXGuardPool>();
    SimAccessibility ax(explorerFixture("apps.json"));
    RunningApplication chrome;
    chrome.pid = 3;
    chrome.bundleIdentifier = "com.google.Chrome";
    // The address field's text is taken as it is; the fallback searches want an address marker.
    ChromeExplorer withApp(ax, {chrome}, AXReader(guards), {});
    // With Chrome's running application given, the address field's text comes back as it is.
    EXPECT_EQ(withApp.getURL(ax.element("chrome-win")), "plain words");
    ChromeExplorer without(ax, {}, AXReader(guards), {});
    EXPECT_EQ(without.getURL(ax.element("chrome-win")), "example.io/docs");
    // An element with nothing to match gives an empty string rather than a missing value.
    EXPECT_EQ(without.getURL(ax.element("stray-field")), "");
}

TEST(ChromeExplorerTest, WebAreaFallsBackToDescriptions)
{
    const auto guards = std::make_shared<AXGuardPool>();
    SimAccessibility ax(Json::parse(R"J({"elements": {
        "win": {"AXChildren": [{"ref": "mail"}, {"ref": "html"}]},
        "mail": {"AXDescription": "Inbox (3)"},
        "html": {"AXDescription": "html CONTENT area"},
        "bare": {"AXChildren": [{"ref": "mail"}]},
        "nothing": {"AXTitle": "x"}}})J"));
    ChromeExplorer explorer(ax, {}, AXReader(guards), {});
    // No element here has the web-area role, so the search goes by descriptions: html is chosen
    // although mail comes first.
    EXPECT_EQ(explorer.findWebArea(ax.element("win"))->identity(), "html");
    // With only mail below, mail is still returned.
    EXPECT_EQ(explorer.findWebArea(ax.element("bare"))->identity(), "mail");
    // A title alone satisfies neither fallback.
    EXPECT_FALSE(explorer.findWebArea(ax.element("nothing")).has_value());
}

} // namespace
