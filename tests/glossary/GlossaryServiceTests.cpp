#include "account/BackendTestFixture.h"
#include "glossary/GlossaryPreferences.h"
#include "glossary/GlossaryService.h"

#include <QRegularExpression>

using namespace tarrow;
using namespace tarrow::test;

namespace {
const QString bobId = QStringLiteral("22222222-2222-4222-8222-222222222222");

class GlossaryServiceTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // Built before the service, which takes it by reference. With no file yet it holds the two
        // default items that the migration uploads.
        local = std::make_unique<GlossaryPreferences>(dir.filePath(QStringLiteral("Preferences")), nullptr);
        service = std::make_unique<GlossaryService>(*backend, *session, *local, *defaults, clock);
    }
    void startAs(const QString& email, const QString& password, const QString& id)
    {
        signIn(email, password);
        session->startSession(QUuid(id));
        // Waiting for isLoaded covers both the migration and the load. The logs are cleared
        // afterwards so each test sees only its own requests and messages.
        ASSERT_TRUE(pump([&] { return service->isLoaded(); }));
        standin.clearLog();
        log.clear();
    }
    void startAlice()
    {
        startAs(QStringLiteral("alice@example.com"), QStringLiteral("alice-password-1"), aliceId);
    }
    Json storedGlossary(const QString& id = aliceId)
    {
        for (const auto& row : standin.rows(QStringLiteral("users")))
            if (row["id"] == id.toStdString()) return row;
        return Json();
    }
    QStringList terms() const
    {
        QStringList out;
        for (const auto& item : service->glossaryItems())
            out << item.term;
        return out;
    }
    // Counts only PATCHes to the users table, the request every upload makes, so a refused edit
    // must leave it at zero.
    int uploads() { return requestCount(QStringLiteral("/rest/v1/users"), QStringLiteral("PATCH")); }
    void failUploads()
    {
        standin.setFault(fault(QStringLiteral("/rest/v1/users"), QStringLiteral("PATCH"), 500));
    }

    std::unique_ptr<GlossaryPreferences> local;
    std::unique_ptr<GlossaryService> service;
};
} // namespace

TEST_F(GlossaryServiceTest, SessionStartMigratesTheLocalTermsOnceThenLoads)
{
    startAlice();
    EXPECT_EQ(terms(), (QStringList{QStringLiteral("Tarrow"), QStringLiteral("Tarrow Rozaz")}))
        << "\"Tarrow\" is on the server already; only the missing term is appended";
    for (const auto& item : service->glossaryItems()) {
        EXPECT_TRUE(item.isEnabled);
        EXPECT_EQ(item.tag, GlossaryItemTag::manual);
    }
    EXPECT_TRUE(defaults->boolValue(GlossaryService::migrationKey()));
    const Json row = storedGlossary();
    EXPECT_EQ(row["glossary"][0]["dateAdded"], "2026-01-01T10:00:00Z") << "server entries are kept unchanged";
    // A migrated item keeps the id it had in local storage.
    EXPECT_EQ(QString::fromStdString(row["glossary"][1]["id"].get<std::string>()),
              json::uuidString(local->glossaryItems()[1].id));
    // glossary_updated_at has milliseconds, while dateAdded in the add test has whole seconds: the
    // two stamps use different formats.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"))
                    .match(QString::fromStdString(row["glossary_updated_at"].get<std::string>()))
                    .hasMatch());

    // The flag under migrationKey is now set, so a second call sends no request at all.
    run(service->migrateLocalGlossary());
    EXPECT_TRUE(standin.requestLog().empty()) << "the migration runs once per installation";
}

TEST_F(GlossaryServiceTest, FailedMigrationUploadLeavesTheFlagForTheNextStart)
{
    failUploads();
    startAlice();
    // The upload failed, so the flag stays unset for a retry and the list holds only what the
    // server already had.
    EXPECT_FALSE(defaults->boolValue(GlossaryService::migrationKey()));
    EXPECT_EQ(terms(), QStringList{QStringLiteral("Tarrow")});
}

TEST_F(GlossaryServiceTest, AddTrimsTheTermAndRefusesDuplicatesAndBlanks)
{
    startAlice();
    // The term is trimmed of spaces and newlines before it is stored; the replacement is not
    // trimmed.
    EXPECT_TRUE(run(service->addItem(QStringLiteral("  kubectl\n"), QStringLiteral(" kube "), true)));
    const Json stored = storedGlossary()["glossary"];
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2]["term"], "kubectl");
    EXPECT_EQ(stored[2]["replacementTerm"], " kube ") << "the replacement is stored as given";
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)"))
                    .match(QString::fromStdString(stored[2]["dateAdded"].get<std::string>()))
                    .hasMatch());
    const QString id = QString::fromStdString(stored[2]["id"].get<std::string>());
    // New ids are written in upper case.
    EXPECT_EQ(id, id.toUpper());

    standin.clearLog();
    // The duplicate check ignores case, and a term that is blank after trimming is refused.
    // Neither reaches the server.
    EXPECT_FALSE(run(service->addItem(QStringLiteral("KUBECTL"), std::nullopt, false)));
    EXPECT_FALSE(run(service->addItem(QStringLiteral(" \n\t"), std::nullopt, false)));
    EXPECT_EQ(uploads(), 0);
    EXPECT_EQ(terms().size(), 3);
}

TEST_F(GlossaryServiceTest, UpdateKeepsWhatIsNotPassedAndRefusesAnotherEntrysTerm)
{
    startAlice();
    ASSERT_TRUE(run(service->addItem(QStringLiteral("gm"), QStringLiteral("good morning"), true)));
    const QUuid gm = service->glossaryItems()[2].id;
    EXPECT_TRUE(run(service->updateItem(gm, QStringLiteral("GM"), std::nullopt, std::nullopt)));
    EXPECT_EQ(service->glossaryItems()[2].term, QStringLiteral("GM"));
    EXPECT_EQ(service->glossaryItems()[2].replacementTerm, QStringLiteral("good morning"));

    standin.clearLog();
    // Renaming to another entry's term is refused, ignoring case, and so are updates and deletes
    // of unknown ids.
    EXPECT_FALSE(run(service->updateItem(gm, QStringLiteral("tarrow"), std::nullopt, std::nullopt)));
    EXPECT_FALSE(
        run(service->updateItem(QUuid::createUuid(), QStringLiteral("x"), std::nullopt, std::nullopt)));
    EXPECT_FALSE(run(service->deleteItem(QUuid::createUuid())));
    EXPECT_EQ(uploads(), 0);
    EXPECT_EQ(service->glossaryItems()[2].term, QStringLiteral("GM"));
}

TEST_F(GlossaryServiceTest, FailedUploadsUndoTheChange)
{
    startAlice();
    const std::vector<GlossaryItem> before = service->glossaryItems();
    failUploads();

    EXPECT_FALSE(run(service->addItem(QStringLiteral("new"), std::nullopt, false)));
    EXPECT_TRUE(log.contains(QStringLiteral("❌ Failed to add item: ")));
    EXPECT_EQ(service->glossaryItems(), before);

    EXPECT_FALSE(
        run(service->updateItem(before[1].id, QStringLiteral("changed"), QStringLiteral("r"), true)));
    EXPECT_TRUE(log.contains(QStringLiteral("❌ Failed to update item: ")));
    EXPECT_EQ(service->glossaryItems(), before);

    EXPECT_FALSE(run(service->deleteItem(before[0].id)));
    EXPECT_TRUE(log.contains(QStringLiteral("❌ Failed to delete item: ")));
    EXPECT_EQ(service->glossaryItems(), before) << "the deleted entry is back at its old position";
}

TEST_F(GlossaryServiceTest, WriteThatMatchesNoRowIsAFailure)
{
    startAlice();
    const Json users = standin.rows(QStringLiteral("users"));
    Json others = Json::array();
    for (const auto& row : users)
        if (row["id"] != aliceId.toStdString()) others.push_back(row);
    // Reseeding the users table without Alice's row makes the PATCH match nothing. The service
    // must count that as a failure and not keep the new term.
    standin.seed(QStringLiteral("users"), others, true);
    EXPECT_FALSE(run(service->addItem(QStringLiteral("lost"), std::nullopt, false)));
    EXPECT_FALSE(terms().contains(QStringLiteral("lost")));
}

TEST_F(GlossaryServiceTest, NothingIsUploadedBeforeTheUsersListLoadedAndSessionEndClearsIt)
{
    // Before any session the list is not loaded, so an add fails without sending a request.
    EXPECT_FALSE(run(service->addItem(QStringLiteral("early"), std::nullopt, false)));
    EXPECT_EQ(uploads(), 0);

    startAlice();
    ASSERT_FALSE(service->glossaryItems().empty());
    run(session->endSession());
    EXPECT_TRUE(service->glossaryItems().empty());
    EXPECT_FALSE(run(service->addItem(QStringLiteral("late"), std::nullopt, false)));
    EXPECT_EQ(uploads(), 0);
}

TEST_F(GlossaryServiceTest, NullGlossaryLoadsEmptyAndABrokenEntryKeepsTheList)
{
    // Setting the flag first skips the migration, so Bob's null glossary loads as an empty list.
    defaults->setValue(GlossaryService::migrationKey(), true);
    startAs(QStringLiteral("bob@example.com"), QStringLiteral("bob-password-1"), bobId);
    EXPECT_TRUE(service->glossaryItems().empty());

    ASSERT_TRUE(run(service->addItem(QStringLiteral("kept"), std::nullopt, false)));
    Json rows = standin.rows(QStringLiteral("users"));
    for (auto& row : rows)
        if (row["id"] == bobId.toStdString())
            row["glossary"] = Json::array({Json{{"id", "x"}, {"term", "no date"}, {"isReplacement", false}}});
    standin.seed(QStringLiteral("users"), rows, true);
    run(service->loadFromServer());
    EXPECT_TRUE(log.contains(QStringLiteral("❌ Failed to load glossary from server: ")));
    EXPECT_EQ(terms(), QStringList{QStringLiteral("kept")});
}

TEST_F(GlossaryServiceTest, AServiceGoneDuringTheMigrationUploadsNothing)
{
    signIn();
    session->startSession(QUuid(aliceId)); // the migration's read is now on its way
    // The service is destroyed while the migration's GET is in flight. The GET still reaches the
    // server, but no PATCH may follow during the wait.
    service.reset();
    EXPECT_TRUE(
        pump([&] { return requestCount(QStringLiteral("/rest/v1/users"), QStringLiteral("GET")) > 0; }));
    EXPECT_FALSE(pump([&] { return uploads() > 0; }, 500, 60));
}
