// The team policy: membership check, team, settings, and the settings it forces.
#include "AccountTestFixture.h"
#include "preferences/AppFileManager.h"
#include "preferences/UserPreferences.h"

#include <QFile>

using namespace tarrow;
using namespace tarrow::test;

namespace {
// Adds on-disk preferences under the temporary directory, with privacy off and context awareness
// on, so forcing by a team policy shows up as a change. The preferences are attached to the
// session.
class TeamPolicyTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        files = std::make_unique<AppFileManager>(
            AppFileManager::Locations{dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")});
        prefs = std::make_unique<UserPreferences>(*files);
        prefs->update([](Preferences& p) {
            p.privacyMode = false;
            p.contextAwareness = true;
        });
        session->setUserPreferences(prefs.get());
    }

    // Returns null Json when the file cannot be opened, for example after it was removed.
    Json savedPreferences()
    {
        QFile f(prefs->preferencesURL());
        if (!f.open(QIODevice::ReadOnly)) return Json();
        return Json::parse(f.readAll().toStdString());
    }

    // A fetch that leaves no current user fails the test here.
    void fetch(const QString& id)
    {
        run(session->fetchUser(QUuid(id)));
        ASSERT_TRUE(session->currentUser());
    }

    std::unique_ptr<AppFileManager> files;
    std::unique_ptr<UserPreferences> prefs;
};

// Builds a one-row reply with the three policy columns; nullptr yields a null column.
Json teamRow(Json enforcePrivacy, Json autoDelete, Json noContext)
{
    return Json::array({{{"enforce_privacy_mode", enforcePrivacy},
                         {"auto_delete_transcripts", autoDelete},
                         {"enforce_no_context", noContext}}});
}
} // namespace

TEST_F(TeamPolicyTest, AliceGetsHerTeamAndItsForcedSettingsAreSavedOneWayOnly)
{
    signIn();
    fetch(aliceId);
    EXPECT_EQ(session->teamId(), QUuid(teamArchers));
    EXPECT_TRUE(session->teamEnforcePrivacyMode());
    EXPECT_FALSE(session->teamAutoDeleteTranscripts());
    EXPECT_TRUE(session->teamEnforceNoContext());
    // Log lines print ids in uppercase.
    EXPECT_TRUE(
        log.contains(QStringLiteral("User %1 active team member status: true").arg(aliceId.toUpper())));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Assigned team ID: %1 to user %2").arg(teamArchers.toUpper(), aliceId.toUpper())));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Team settings loaded - Privacy Mode: true, Auto-Delete: false, No Context: true")));
    // The enforced settings are written into the preferences file: privacy on, context awareness
    // off.
    const Json saved = savedPreferences();
    EXPECT_EQ(saved["privacyMode"], true);
    EXPECT_EQ(saved["contextAwareness"], false);

    // The teams query selects exactly the three policy columns. The membership query asks only for
    // active seats, at most one row.
    const Json teams = standin.requestsTo(QStringLiteral("/rest/v1/teams"))[0]["query"];
    EXPECT_EQ(teams["select"], "enforce_privacy_mode, auto_delete_transcripts, enforce_no_context");
    const Json members = standin.requestsTo(QStringLiteral("/rest/v1/team_members"))[0]["query"];
    EXPECT_EQ(members["seat_status"], "eq.active");
    EXPECT_EQ(members["limit"], "1");

    // The policy is lifted: the flags follow, the user's settings and the file stay as forced.
    QFile::remove(prefs->preferencesURL());
    // A fault with status 200 and a body replaces the teams reply with the lifted policy.
    auto lifted = fault(QStringLiteral("/rest/v1/teams"), QStringLiteral("GET"), 200);
    lifted.body = teamRow(false, true, false);
    standin.setFault(lifted);
    run(session->checkTeamMembership());
    EXPECT_FALSE(session->teamEnforcePrivacyMode());
    EXPECT_TRUE(session->teamAutoDeleteTranscripts());
    // The flags follow the new row, but preferences keep the values forced earlier and are not
    // rewritten.
    EXPECT_TRUE(prefs->preferences().privacyMode);
    EXPECT_FALSE(prefs->preferences().contextAwareness);
    EXPECT_FALSE(QFile::exists(prefs->preferencesURL())) << "nothing forced, nothing written";
}

TEST_F(TeamPolicyTest, EachOutcomeLeavesTheStateItsRowSays)
{
    // teamId empty means no team is expected. flagsKept true means the three flags stay at the
    // true values seeded before the check.
    struct Case
    {
        const char* name;
        QString user; // empty: nobody signed in
        std::vector<StandinProcess::Fault> faults;
        std::optional<QString> teamId;
        bool flagsKept; // else all false
        QString line;
    };
    // An empty method makes the fault apply to every method on the path.
    auto with = [this](const char* path, int status, Json body = Json()) {
        auto f = fault(QString::fromLatin1(path), {}, status);
        f.body = std::move(body);
        return f;
    };
    const std::vector<Case> cases = {
        {"no user", {}, {}, std::nullopt, true, "No current user to check team status for."},
        {"check fails",
         aliceId,
         {with("/rest/v1/rpc/is_user_active_team_member", 500)},
         std::nullopt,
         true,
         "Failed to check team membership status: "},
        {"check answers no text",
         aliceId,
         {with("/rest/v1/rpc/is_user_active_team_member", 200, "yes")},
         std::nullopt,
         true,
         "Failed to check team membership status: "},
        {"not a member", bobId, {}, std::nullopt, true, "active team member status: false"},
        {"membership query fails",
         aliceId,
         {with("/rest/v1/team_members", 500)},
         std::nullopt,
         true,
         "Failed to assign team ID: "},
        {"invited seat only",
         bobId,
         {with("/rest/v1/rpc/is_user_active_team_member", 200, true)},
         std::nullopt,
         false,
         "No active team membership found for user " + bobId.toUpper()},
        {"team query fails",
         aliceId,
         {with("/rest/v1/teams", 500)},
         teamArchers,
         false,
         "Failed to fetch team settings: "},
        {"team row has a null",
         aliceId,
         {with("/rest/v1/teams", 200, teamRow(true, nullptr, true))},
         teamArchers,
         false,
         "Failed to fetch team settings: "},
        {"no team row",
         aliceId,
         {with("/rest/v1/teams", 200, Json::array())},
         teamArchers,
         true,
         "Assigned team ID: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin.reset();
        session->setCurrentUser(std::nullopt);
        if (!c.user.isEmpty()) {
            c.user == bobId ? signInAsBob() : signIn();
            UserModel user;
            user.id = QUuid(c.user);
            session->setCurrentUser(user);
        }
        // Seeding a different team and all three flags on shows, per case, whether the check
        // cleared or replaced the team id and whether it cleared the flags.
        session->setTeamId(QUuid(teamBakers));
        session->setTeamPolicy(true, true, true);
        for (const auto& f : c.faults)
            standin.setFault(f);
        log.clear();
        run(session->checkTeamMembership());
        // No case expects the seeded team to survive: the id is either cleared or replaced by
        // Alice's team.
        EXPECT_EQ(session->teamId(), c.teamId ? std::optional<QUuid>(QUuid(*c.teamId)) : std::nullopt);
        const bool expected = c.flagsKept;
        EXPECT_EQ(session->teamEnforcePrivacyMode(), expected);
        EXPECT_EQ(session->teamAutoDeleteTranscripts(), expected);
        EXPECT_EQ(session->teamEnforceNoContext(), expected);
        EXPECT_TRUE(log.contains(c.line)) << log.lines().join('\n').toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Team settings loaded")));
        // With nobody signed in, the check returns before making any request.
        if (c.user.isEmpty()) {
            EXPECT_EQ(standin.requestLog().size(), 0u);
        }
    }
    // Privacy is still off from SetUp, since no case delivers a readable team row.
    EXPECT_FALSE(prefs->preferences().privacyMode) << "no outcome but a read team row touches settings";
}

TEST_F(TeamPolicyTest, RepliesForAnAccountThatSignedOutMeanwhileAreDropped)
{
    struct Case
    {
        const char* lateTable;
        // Waiting for this line means the delayed request is about to go out.
        const char* sentMarker; // logged just before the late request goes out
    };
    for (const Case& c :
         {Case{"users", "User id is in pulluser info: "}, Case{"teams", "Assigned team ID: "}}) {
        SCOPED_TRACE(c.lateTable);
        signIn();
        session->startSession(QUuid(aliceId));
        auto late = fault(QStringLiteral("/rest/v1/") + QLatin1String(c.lateTable), QStringLiteral("GET"));
        // Holds back the reply, so the session can end while the request is pending.
        late.delayMs = 400;
        standin.setFault(late);
        log.clear();
        auto fetching = session->fetchUser(QUuid(aliceId));
        // A step of 0 turns only the real event loop, without moving virtual time.
        ASSERT_TRUE(pump([&] { return log.contains(QLatin1String(c.sentMarker)); }, 0));
        // Ends the session while the reply is pending, then lets the fetch finish with its late
        // reply.
        run(session->endSession());
        run(std::move(fetching));
        standin.clearFaults();
        // A late reply must not bring back the user, or a team policy the next user would inherit.
        EXPECT_FALSE(session->currentUser());
        EXPECT_FALSE(session->teamId());
        EXPECT_FALSE(session->teamEnforcePrivacyMode());
        EXPECT_FALSE(session->teamEnforceNoContext());
    }
}
