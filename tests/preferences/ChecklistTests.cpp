/*
 * Tests ChecklistPreferences over checklist.json: the default items on a fresh install, saving on
 * completion, using a stored list as it stands, and keeping changes in memory when a save fails.
 * The ids helper reduces an item list to its ids so that order can be compared in one assertion.
 */
#include "StoreFixture.h"
#include "preferences/ChecklistPreferences.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {

class Checklist : public StoreFixture
{
protected:
    QStringList ids(const QList<Tarrow101Item>& items)
    {
        QStringList out;
        for (const auto& i : items)
            out << i.id;
        return out;
    }
};

} // namespace

TEST_F(Checklist, AFreshInstallGetsTheFiveItemsInOrderAndAFileHoldingThem)
{
    ChecklistPreferences prefs(*files);
    EXPECT_EQ(ids(prefs.checklistItems()),
              (QStringList{"tarrow-assistant", "explore-settings", "automatic-email-formatting",
                           "sending-messages", "auto-formatting-general"}));
    EXPECT_EQ(prefs.checklistItems()[0].title, "Tarrow\nAssistant");
    for (const auto& item : prefs.checklistItems()) {
        EXPECT_FALSE(item.isCompleted);
        EXPECT_TRUE(item.videoURL.startsWith("https://")) << item.id.toStdString();
    }
    EXPECT_TRUE(log.contains("Created default checklist items"));
    EXPECT_TRUE(log.contains("Saved 5 checklist items to file"));
    // The file holds a JSON array with one object per item, in display order.
    EXPECT_EQ(read("checklist.json").size(), 5u);
    EXPECT_EQ(read("checklist.json")[1]["id"], "explore-settings");
}

TEST_F(Checklist, MarkingSavesEvenWhenAlreadyDoneAndNeverForAnUnknownId)
{
    ChecklistPreferences prefs(*files);
    // Only the item at index 1 is completed in the saved array; all the others stay false.
    prefs.markItemCompleted("explore-settings");
    const Json after = read("checklist.json");
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i]["isCompleted"], i == 1) << i;

    log.clear();
    // Marking an item that is already done still writes the file and logs the save.
    prefs.markItemCompleted("explore-settings");
    EXPECT_TRUE(log.contains("Saved 5 checklist items to file"));

    // With the file removed, any write would recreate it. Its absence plus an empty log shows that
    // unknown or differently cased ids change nothing.
    QFile::remove(path("checklist.json"));
    log.clear();
    prefs.markItemCompleted("no-such-item");
    prefs.markItemCompleted("Explore-Settings"); // ids match exactly
    EXPECT_FALSE(QFile::exists(path("checklist.json")));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(Checklist, AStoredListIsUsedAsItIsButOneIncompleteItemResetsEverything)
{
    ChecklistPreferences first(*files);
    first.markItemCompleted("sending-messages");
    Json stored = read("checklist.json");
    // Two stored items in a new order are loaded as they stand, and the missing three are not
    // added back.
    Json shortList = Json::array({stored[3], stored[0]});
    write("checklist.json", json::encode(shortList));
    ChecklistPreferences reordered(*files);
    EXPECT_EQ(ids(reordered.checklistItems()), (QStringList{"sending-messages", "tarrow-assistant"}));
    EXPECT_TRUE(reordered.checklistItems()[0].isCompleted);

    // Dropping caption from one item makes the whole file invalid: it is moved aside and all five
    // defaults return.
    stored[2].erase("caption");
    write("checklist.json", json::encode(stored));
    ChecklistPreferences reset(*files);
    EXPECT_EQ(reset.checklistItems(), Tarrow101Item::defaultItems());
    EXPECT_EQ(aside("checklist.json").size(), 1);
}

TEST_F(Checklist, AFailedSaveKeepsTheCompletionInMemory)
{
    ChecklistPreferences prefs(*files);
    breakPreferencesFolder();
    log.clear();
    prefs.markItemCompleted("tarrow-assistant");
    // The completion stays in memory even though the save failed and logged its error.
    EXPECT_TRUE(prefs.checklistItems()[0].isCompleted);
    EXPECT_TRUE(log.contains("Error saving checklist items: "));
}
