// The chat explorers: the contact a Messages window is titled with, its retries, and the sorting of
// Slack's sidebar lines into channels and direct messages.
#include "ExplorerTestSupport.h"
#include "desktop/explorers/MessageExplorer.h"
#include "desktop/explorers/SlackExplorer.h"

#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// The window title is taken as the contact, except for "Messages", an empty title and "Untitled",
// which give no contact.
TEST(MessageExplorerTest, ContactComesFromTheTitle)
{
    EXPECT_EQ(MessageExplorer::contactFromTitle("Grace Hopper"), "Grace Hopper");
    for (const char* none : {"Messages", "", "Untitled"})
        EXPECT_FALSE(MessageExplorer::contactFromTitle(none)) << none;
}

// Application 5 maps to an invalid element. The injected sleep function records each delay instead
// of sleeping, so three 500 ms pauses come back and the result is empty.
TEST(MessageExplorerTest, RefusingApplicationIsAskedThreeTimes)
{
    const auto guards = std::make_shared<AXGuardPool>();
    SimAccessibility ax(Json::parse(R"({"applications": {"5": "app"},
        "elements": {"app": {"invalid": true}}})"));
    QList<qint64> sleeps;
    MessageExplorer explorer(ax, AXReader(guards), {}, [&](qint64 ms) { sleeps.append(ms); });
    EXPECT_TRUE(explorer.explore(5).isEmpty());
    EXPECT_EQ(sleeps, QList<qint64>({500, 500, 500}));
}

// The AXWindows read of "broken" fails with an error code and gives an empty result. "main-only"
// has no windows and falls back to AXMainWindow. Its text is the value and then the title, each
// followed by a space, and its title "Messages" yields no currentContact.
TEST(MessageExplorerTest, WindowsReadErrorAndMainWindowFallback)
{
    const auto guards = std::make_shared<AXGuardPool>();
    SimAccessibility ax(Json::parse(R"({"applications": {"5": "broken", "6": "main-only"},
        "elements": {"broken": {"AXRole": "AXApplication", "AXWindows": {"error": -25204}},
                     "main-only": {"AXRole": "AXApplication", "AXWindows": [], "AXMainWindow": {"ref": "w"}},
                     "w": {"AXTitle": "Messages", "AXValue": "hi"}}})"));
    MessageExplorer broken(ax, AXReader(guards), {}, {});
    EXPECT_TRUE(broken.explore(5).isEmpty());
    MessageExplorer mainOnly(ax, AXReader(guards), {}, {});
    const ExplorerResult result = mainOnly.explore(6);
    EXPECT_EQ(result.value("windowTitle").toString(), "Messages");
    EXPECT_EQ(result.value("text").toString(), "hi Messages ");
    EXPECT_FALSE(result.contains("currentContact"));
}

struct SlackCase
{
    const char* name;
    QStringList lines;
    QStringList channels;
    QStringList dms;
};

// In the first case "Channels" twice opens the channel section, "you" right after "Direct
// messages" is not kept, "dm-two," ends in a comma and joins "dm-three", and "Apps" ends the list.
// In the continuation case ", bob" joins the entry before, the blank line is skipped, and "-
// carl," waits for "dan".
TEST(SlackExplorerTest, SortsSidebarLines)
{
    const auto guards = std::make_shared<AXGuardPool>();
    const QList<SlackCase> cases{
        {"channels and direct messages",
         {"Channels", "Channels", "general", "random", "Direct messages", "you", "dm-one", "dm-two,",
          "dm-three", "Apps"},
         {"general", "random"},
         {"dm-one", "dm-two, dm-three"}},
        {"one Channels heading never opens the section", {"Channels", "general", "random"}, {}, {}},
        {"lines before a heading are ignored", {"intro", "Direct messages", "ada"}, {}, {"ada"}},
        {"external connections are channels",
         {"External Connections", "partner-co", "Add external people", "Direct messages", "bob"},
         {"partner-co"},
         {"bob"}},
        {"continuations join the entry before",
         {"Direct messages", "ada", ", bob", "  ", "- carl,", "dan"},
         {},
         {"ada, bob", "carl, dan"}},
        {"a pending name without an end is dropped", {"Direct messages", "eve,"}, {}, {}},
    };
    for (const SlackCase& c : cases) {
        SimAccessibility ax(Json::object());
        SlackExplorer explorer(ax, AXReader(guards));
        // collectedText is set directly and only parseCollectedText runs, so the sorting is tested
        // without walking any elements.
        explorer.collectedText = c.lines;
        explorer.parseCollectedText();
        EXPECT_EQ(explorer.channels, c.channels) << c.name;
        EXPECT_EQ(explorer.formattedDirectMessages(), c.dms) << c.name;
    }
}

// "inner" lists itself as its own child. The expected result, with "x" twice and not endlessly,
// shows the walk visits that cycle only once more. "Home" comes from the outer group's title.
TEST(SlackExplorerTest, CollectsUnderEverySidebarAncestor)
{
    const auto guards = std::make_shared<AXGuardPool>();
    SimAccessibility ax(Json::parse(R"({"applications": {"4": "app"},
        "elements": {"app": {"AXWindows": [], "AXMainWindow": {"ref": "win"}},
                     "win": {"AXChildren": [{"ref": "outer"}]},
                     "outer": {"AXRole": "AXGroup", "AXTitle": "Home", "AXChildren": [{"ref": "inner"}]},
                     "inner": {"AXDescription": "sidebar", "AXValue": "x", "AXChildren": [{"ref": "inner"}]}}})"));
    SlackExplorer explorer(ax, AXReader(guards));
    explorer.explore(4);
    // "x" under the Home group, and again under the sidebar itself.
    EXPECT_EQ(explorer.collectedText, QStringList({"Home", "x", "x"}));
}

} // namespace
