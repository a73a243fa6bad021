/*
 * Tests version comparison, changelog entry decoding and the changelog store.
 * compareVersionStrings is checked both ways round for every pair. ChangelogEntry is checked for
 * the keys it requires and for the lists it leaves out when written. ChangelogPreferences is
 * driven through a StoreFixture subclass that writes and reads changelog.json. Its checks take
 * effect only when the main loop turns, so each test calls turn() before looking at the flags, and
 * shouldDisplayChangelog needs both the show flag and stored entries.
 */
#include "StoreFixture.h"
#include "models/ChangelogEntry.h"
#include "models/JsonReader.h"
#include "preferences/ChangelogPreferences.h"

#include <QtConcurrent/QtConcurrentRun>

using namespace tarrow;
using namespace tarrow::test;

TEST(CompareVersionStrings, ComparesNumberByNumberDroppingWhatIsNotANumber)
{
    const struct
    {
        const char* first;
        const char* second;
        int expected;
    } cases[] = {
        {"1.2", "1.2.0", 0},
        {"1.9", "1.10", -1},
        {"2.0", "1.99.99", 1},
        {"1.2.beta", "1.2", 0},
        {"1.2.3-beta", "1.2.3", -1}, // "3-beta" is dropped
        {"x1.2.3", "1.2.3", 1},      // reads as 2.3
        {"1..2", "1.2", 0},
        {"", "0.0", 0},
        {"..", "0", 0},
        {".1.", "1", 0},
        {"+1", "1", 0},
        {"-1", "0", -1},
        {"1. 2", "1", 0},                   // a blank spoils the piece
        {"1.99999999999999999999", "1", 0}, // 20 digits overflow and are dropped
        {"9223372036854775807", "9223372036854775806", 1},
        {"-9223372036854775808", "-9223372036854775807", -1},
        {"9223372036854775808", "0", 0}, // one past the range
        {"+", "0", 0},
        {"1.٣", "1", 0}, // only ASCII digits count
    };
    for (const auto& c : cases) {
        // Swapping the arguments must negate the result, so every row also checks antisymmetry.
        EXPECT_EQ(compareVersionStrings(QString::fromUtf8(c.first), QString::fromUtf8(c.second)), c.expected)
            << c.first << " vs " << c.second;
        EXPECT_EQ(compareVersionStrings(QString::fromUtf8(c.second), QString::fromUtf8(c.first)), -c.expected)
            << "symmetric: " << c.second << " vs " << c.first;
    }
}

TEST(ChangelogEntry, ListsAreOptionalAndWrittenOnlyWhenPresent)
{
    // created_at carries microseconds but only milliseconds survive, so .123456 becomes 123 ms in
    // UTC; the unknown "extra" key is ignored.
    const Json row = json::decode(R"({"id": 12, "version": "1.4.0", "release_notes": "Faster.",
        "features": ["A", "B"], "improvements": null, "created_at": "2025-03-01T10:00:00.123456+00:00",
        "status": "published", "extra": 1})");
    const ChangelogEntry e = ChangelogEntry::fromJson(row);
    EXPECT_EQ(e.id, 12);
    EXPECT_EQ(e.features, (QStringList{"A", "B"}));
    // A null list reads as absent, the same as a missing key.
    EXPECT_FALSE(e.improvements);
    EXPECT_FALSE(e.bugFixes);
    EXPECT_EQ(e.createdAt, QDateTime(QDate(2025, 3, 1), QTime(10, 0, 0, 123), Qt::UTC));

    const Json encoded = e.toJson();
    EXPECT_TRUE(encoded.contains("features"));
    // Absent lists are left out of the written object rather than written as null.
    EXPECT_FALSE(encoded.contains("improvements"));
    EXPECT_FALSE(encoded.contains("bug_fixes"));
    EXPECT_EQ(ChangelogEntry::fromJson(encoded), e) << "what it writes it reads back";

    // Each of these five keys is required: dropping any one of them makes fromJson throw
    // DecodeError.
    for (const char* key : {"id", "version", "release_notes", "created_at", "status"}) {
        Json missing = row;
        missing.erase(key);
        EXPECT_THROW(ChangelogEntry::fromJson(missing), DecodeError) << key;
    }
    Json badList = row;
    // A list holding a number instead of strings is rejected, as is a date that does not parse.
    badList["bug_fixes"] = Json::array({1});
    EXPECT_THROW(ChangelogEntry::fromJson(badList), DecodeError);
    Json badDate = row;
    badDate["created_at"] = "yesterday";
    EXPECT_THROW(ChangelogEntry::fromJson(badDate), DecodeError);
}

namespace {

class ChangelogStore : public StoreFixture
{
protected:
    // The store is built over the fixture's files; an empty appVersion is used later to store
    // entries without running any check.
    std::unique_ptr<ChangelogPreferences> make(const QString& appVersion = QStringLiteral("1.4.0"))
    {
        return std::make_unique<ChangelogPreferences>(*files, appVersion);
    }
    // Writes a state file as if an earlier run had seen this version and shown the changelog.
    void seen(const QString& version)
    {
        write("changelog.json", json::encode(Json{{"lastSeenVersion", version}, {"hasSeenChangelog", true}}));
    }
    static QList<ChangelogEntry> oneEntry()
    {
        ChangelogEntry e;
        e.id = 1;
        e.version = QStringLiteral("1.4.0");
        return {e};
    }
};

} // namespace

TEST_F(ChangelogStore, AFreshInstallRecordsTheVersionAndNeverShowsNotes)
{
    auto prefs = make();
    EXPECT_TRUE(log.contains("Created default changelog state"));
    EXPECT_EQ(read("changelog.json"), (Json{{"lastSeenVersion", "0.0.0"}, {"hasSeenChangelog", false}}));

    prefs->setChangelogEntries(oneEntry());
    EXPECT_FALSE(prefs->shouldDisplayChangelog()) << "nothing changes before the main thread's turn";
    // The stages are observed after successive turns: first the new-user log line, then the saved
    // file, then the flags.
    turn();
    EXPECT_TRUE(log.contains(
        "First time user detected, marking current version 1.4.0 as seen without showing changelog"));
    turn();
    EXPECT_EQ(read("changelog.json"), (Json{{"lastSeenVersion", "1.4.0"}, {"hasSeenChangelog", true}}));
    EXPECT_TRUE(log.contains("Saved changelog state: last seen version 1.4.0"));
    turn();
    EXPECT_FALSE(prefs->shouldShowChangelog());
    EXPECT_FALSE(prefs->shouldDisplayChangelog());
}

TEST_F(ChangelogStore, AnUpdateShowsTheNotesUntilTheVersionIsMarkedSeen)
{
    seen("0.0"); // not the new-user marker: it compares lower
    auto prefs = make();
    prefs->checkForChangelog("1.4.0");
    EXPECT_TRUE(log.contains("Should show changelog: last seen 0.0, current 1.4.0"));
    turn();
    EXPECT_TRUE(prefs->shouldShowChangelog());
    EXPECT_FALSE(prefs->shouldDisplayChangelog()) << "no entries yet";
    prefs->setChangelogEntries(oneEntry());
    turn();
    turn();
    EXPECT_TRUE(prefs->shouldDisplayChangelog());

    // markVersionAsSeen saves at once, before any turn; the display flag drops only after the next
    // turn.
    prefs->markVersionAsSeen("1.4.0");
    EXPECT_EQ(read("changelog.json")["lastSeenVersion"], "1.4.0");
    turn();
    EXPECT_FALSE(prefs->shouldDisplayChangelog());
}

TEST_F(ChangelogStore, ALowerRunningVersionClearsTheFlagAndKeepsTheRecord)
{
    seen("2.0.0");
    auto prefs = make();
    // Running 1.0 after 2.0.0 was seen hides the notes but does not lower the stored version.
    prefs->checkForChangelog("1.0");
    turn();
    EXPECT_FALSE(prefs->shouldShowChangelog());
    EXPECT_EQ(read("changelog.json")["lastSeenVersion"], "2.0.0");
}

TEST_F(ChangelogStore, AFileLackingAKeyCountsAsANewUser)
{
    // hasSeenChangelog is missing, so the file is moved aside and the state falls back to default.
    // The later check then treats the user as new and records 1.4.0 without showing the notes.
    write("changelog.json", R"({"lastSeenVersion": "1.0.0"})");
    auto prefs = make();
    EXPECT_EQ(aside("changelog.json").size(), 1);
    EXPECT_EQ(prefs->state(), ChangelogState{});
    prefs->checkForChangelog("1.4.0");
    turn();
    turn();
    EXPECT_FALSE(prefs->shouldShowChangelog());
    EXPECT_EQ(prefs->lastSeenVersion(), "1.4.0");
}

TEST_F(ChangelogStore, ChecksFromAnotherThreadTakeEffectOnTheMainThreadInOrder)
{
    seen("1.0.0");
    // With an empty app version, setting entries triggers no check of its own, so only the two
    // explicit checks set the flag.
    auto prefs = make(QString());
    // From a worker: show, then (a lower version) hide; the last scheduled wins.
    QtConcurrent::run([&] {
        prefs->setChangelogEntries(oneEntry());
        prefs->checkForChangelog("1.1.0");
        prefs->checkForChangelog("0.9.0");
    }).waitForFinished();
    QList<bool> seenValues;
    // The handler is connected after the worker has finished and still receives both changes. This
    // shows the changes were queued to the main thread and run in call order on the next turn.
    QObject::connect(prefs.get(), &ChangelogPreferences::shouldShowChangelogChanged,
                     [&] { seenValues << prefs->shouldShowChangelog(); });
    turn();
    EXPECT_EQ(seenValues, (QList<bool>{true, false}));
    EXPECT_EQ(prefs->changelogEntries().size(), 1) << "no app version: entries stored, nothing checked";
}
