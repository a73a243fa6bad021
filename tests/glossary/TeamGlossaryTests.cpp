#include "account/BackendTestFixture.h"
#include "glossary/TeamGlossaryPreferences.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {
class TeamGlossaryTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        team = std::make_unique<TeamGlossaryPreferences>(*backend, *session, clock);
    }
    void joinArchers()
    {
        signIn();
        session->setTeamId(QUuid(teamArchers));
        // Loading runs asynchronously after setTeamId, so wait until the items appear.
        ASSERT_TRUE(pump([&] { return !team->teamGlossaryItems().empty(); }));
    }
    // The archers' stored dictionary.
    Json stored()
    {
        for (const auto& row : standin.rows(QStringLiteral("teams")))
            if (row["id"] == teamArchers.toStdString()) return row["shared_dictionary"];
        return Json();
    }
    void seedArchers(const Json& dictionary)
    {
        Json rows = standin.rows(QStringLiteral("teams"));
        for (auto& row : rows)
            if (row["id"] == teamArchers.toStdString()) row["shared_dictionary"] = dictionary;
        standin.seed(QStringLiteral("teams"), rows, true);
    }
    int writes() { return requestCount(QStringLiteral("/rest/v1/teams"), QStringLiteral("PATCH")); }

    std::unique_ptr<TeamGlossaryPreferences> team;
};

Json entry(const char* id, const char* term, bool isReplacement, const char* replacement = nullptr)
{
    Json e{{"id", id}, {"term", term}, {"isReplacement", isReplacement}};
    // replacementTerm is always present in these entries, as null when no replacement is given.
    e["replacementTerm"] = replacement ? Json(replacement) : Json(nullptr);
    return e;
}
} // namespace

TEST_F(TeamGlossaryTest, FollowsTheTeamIdAndRefusesChangesWithoutATeam)
{
    joinArchers();
    const GlossaryItem& quiver = team->teamGlossaryItems()[0];
    EXPECT_EQ(quiver.term, QStringLiteral("Quiver"));
    EXPECT_EQ(quiver.tag, GlossaryItemTag::team);
    // Each loaded item must carry a non-null QUuid, which deleteTeamItem is later given.
    EXPECT_FALSE(quiver.id.isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("Loaded 1 team glossary items")));

    // Clearing the team id empties the list, and without a team both add and delete fail without
    // any request.
    session->setTeamId(std::nullopt);
    EXPECT_TRUE(team->teamGlossaryItems().empty());
    standin.clearLog();
    EXPECT_FALSE(run(team->addTeamItem(QStringLiteral("Bow"), std::nullopt, false)));
    EXPECT_FALSE(run(team->deleteTeamItem(QUuid::createUuid())));
    EXPECT_TRUE(standin.requestLog().empty());
}

TEST_F(TeamGlossaryTest, LoadForATeamLeftMeanwhileShowsNothing)
{
    signIn();
    session->setTeamId(QUuid(teamArchers));
    // The team is left before its GET answers, so the late answer must not fill the list.
    session->setTeamId(std::nullopt);
    pump([&] { return requestCount(QStringLiteral("/rest/v1/teams")) == 1; });
    // The condition never becomes true; this only pumps events long enough for a late reply to be
    // handled.
    pump([] { return false; }, 500, 10);
    EXPECT_TRUE(team->teamGlossaryItems().empty());
}

TEST_F(TeamGlossaryTest, AddAppendsToTheStoredArrayAndReloads)
{
    joinArchers();
    standin.clearLog();
    EXPECT_FALSE(run(team->addTeamItem(QStringLiteral("quiver"), std::nullopt, false)))
        << "case-insensitive duplicate";
    EXPECT_TRUE(standin.requestLog().empty());

    const qint64 before = clock.now().toMSecsSinceEpoch();
    // The leading space is kept: duplicates are checked ignoring case, but the term is not
    // trimmed, unlike the personal glossary.
    EXPECT_TRUE(run(team->addTeamItem(QStringLiteral(" Arrow"), std::nullopt, false)));
    const Json dictionary = stored();
    ASSERT_EQ(dictionary.size(), 2u);
    EXPECT_EQ(dictionary[1]["term"], " Arrow") << "stored as given";
    EXPECT_FALSE(dictionary[1].contains("replacementTerm"));
    const QString id = QString::fromStdString(dictionary[1]["id"].get<std::string>());
    // Ids are dict- followed by the clock's milliseconds since the epoch, so the value must fall
    // between the two readings taken around the add.
    ASSERT_TRUE(id.startsWith(QStringLiteral("dict-")));
    const qint64 millis = id.mid(5).toLongLong();
    EXPECT_GE(millis, before);
    EXPECT_LE(millis, clock.now().toMSecsSinceEpoch());
    EXPECT_EQ(team->teamGlossaryItems().size(), 2u);
}

TEST_F(TeamGlossaryTest, DeleteRemovesEveryExactMatchOnly)
{
    seedArchers(
        Json::array({entry("dict-1", "gm", true, "good morning"), entry("dict-2", "gm", true, "good morning"),
                     entry("dict-3", "GM", true, "good morning"), entry("dict-4", "gm", false)}));
    joinArchers();
    ASSERT_EQ(team->teamGlossaryItems().size(), 4u);
    EXPECT_TRUE(run(team->deleteTeamItem(team->teamGlossaryItems()[0].id)));
    const Json dictionary = stored();
    ASSERT_EQ(dictionary.size(), 2u);
    EXPECT_EQ(dictionary[0]["id"], "dict-3");
    EXPECT_EQ(dictionary[1]["id"], "dict-4");
    EXPECT_EQ(team->teamGlossaryItems().size(), 2u);
}

TEST_F(TeamGlossaryTest, FailedReadRefusesTheChangeInsteadOfWipingTheDictionary)
{
    joinArchers();
    // Every change first rereads the stored array. When that read fails, the change is refused and
    // nothing is written, so the stored array keeps its one entry.
    standin.setFault(fault(QStringLiteral("/rest/v1/teams"), QStringLiteral("GET"), 500));
    EXPECT_FALSE(run(team->addTeamItem(QStringLiteral("Bow"), std::nullopt, false)));
    EXPECT_FALSE(run(team->deleteTeamItem(team->teamGlossaryItems()[0].id)));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to get current dictionary: ")));
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(TeamGlossaryTest, WriteThatMatchesNoRowIsAFailure)
{
    signIn();
    session->setTeamId(QUuid(teamBakers)); // Alice is no member: she sees and updates no row
    pump([&] { return requestCount(QStringLiteral("/rest/v1/teams")) == 1; });
    EXPECT_FALSE(run(team->addTeamItem(QStringLiteral("Bread"), std::nullopt, false)));
    // The PATCH is sent but updates no row, and that counts as a failure.
    EXPECT_EQ(writes(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to add team item: ")));
}

TEST_F(TeamGlossaryTest, EnabledTermsAndReplacementsForThePipeline)
{
    seedArchers(Json::array({entry("a", "gm", true, "good morning"), entry("b", "Foo", false),
                             entry("c", "Bar", true), entry("d", "gm", true, "gm!")}));
    joinArchers();
    EXPECT_EQ(team->enabledTeamTerms(), (QStringList{QStringLiteral("gm"), QStringLiteral("Foo"),
                                                     QStringLiteral("Bar"), QStringLiteral("gm")}));
    const QMap<QString, QString> expected{{QStringLiteral("gm"), QStringLiteral("gm!")}};
    EXPECT_EQ(team->enabledTeamReplacements(), expected);
}

TEST_F(TeamGlossaryTest, BrokenStoredEntryFailsTheWholeLoad)
{
    Json broken = entry("x", "Arrow", false);
    // One entry without isReplacement empties the whole list rather than being skipped.
    broken.erase("isReplacement");
    seedArchers(Json::array({entry("a", "Quiver", false), broken}));
    signIn();
    session->setTeamId(QUuid(teamArchers));
    ASSERT_TRUE(pump([&] { return log.contains(QStringLiteral("Failed to load team glossary: ")); }));
    EXPECT_TRUE(team->teamGlossaryItems().empty());
}

TEST_F(TeamGlossaryTest, ChangesMadeTogetherOverASlowReadAreAllKept)
{
    joinArchers();
    const QUuid quiver = team->teamGlossaryItems()[0].id;
    auto slowRead = fault(QStringLiteral("/rest/v1/teams"), QStringLiteral("GET"));
    slowRead.delayMs = 300;
    // Each read is delayed by 300 ms so the four changes overlap. They must still take effect one
    // after another, each seeing the result of the one before.
    standin.setFault(slowRead);

    auto bow = team->addTeamItem(QStringLiteral("Bow"), std::nullopt, false);
    auto arrow = team->addTeamItem(QStringLiteral("Arrow"), QStringLiteral("arrow"), true);
    auto bowAgain = team->addTeamItem(QStringLiteral("bow"), std::nullopt, false);
    auto removed = team->deleteTeamItem(quiver);
    ASSERT_TRUE(
        pump([&] { return bow.isReady() && arrow.isReady() && bowAgain.isReady() && removed.isReady(); }, 50,
             2000));
    EXPECT_TRUE(QCoro::waitFor(std::move(bow)));
    EXPECT_TRUE(QCoro::waitFor(std::move(arrow)));
    EXPECT_FALSE(QCoro::waitFor(std::move(bowAgain))) << "the first add had stored it meanwhile";
    EXPECT_TRUE(QCoro::waitFor(std::move(removed)));

    QStringList terms;
    QStringList ids;
    for (const auto& e : stored()) {
        terms << QString::fromStdString(e["term"].get<std::string>());
        ids << QString::fromStdString(e["id"].get<std::string>());
    }
    EXPECT_EQ(terms, (QStringList{QStringLiteral("Bow"), QStringLiteral("Arrow")}));
    EXPECT_EQ(ids.removeDuplicates(), 0) << "entries made in the same millisecond get distinct ids";
    EXPECT_EQ(team->teamGlossaryItems().size(), 2u);
}
