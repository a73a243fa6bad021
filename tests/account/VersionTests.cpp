// App versions, announcements and release notes.
#include "AccountTestFixture.h"
#include "account/ReleaseNotesSink.h"

using namespace tarrow;
using namespace tarrow::test;

// Each dot-separated piece counts as its leading number, sign included, and missing pieces count
// as zero. A piece with no digits, or one too large to read, counts as zero, and empty pieces are
// dropped. So "1.2" is below "1.10" because 2 < 10, and "Unknown" reads as 0.0.0, which is below
// 0.0.1. "+2.-1" reads as 2 then -1, which is below 2.0. ".1." reads like "1".
TEST(CompareVersions, ReadsEveryPieceAsANumberAndPadsWithZeros)
{
    struct Case
    {
        const char* a;
        const char* b;
        // The sign of compareVersions(a, b): -1 when a is older, 0 when equal, 1 when newer.
        int result;
    };
    const Case cases[] = {
        {"1.2", "1.10", -1},
        {"1.2.0", "1.2", 0},
        {"1.2", "1.2.1", -1},
        {"2.0", "10.0", -1},
        {"1.2-beta", "1.2", 0},
        {"1.x", "1.0", 0},
        {"1..2", "1.2", 0},
        {"1.5.0", "1.4.2", 1},
        {"Unknown", "0.0.1", -1},
        {"", "0", 0},
        {"v", "0", 0},
        {"vabc", "0.0", 0},
        {"+2.-1", "2", -1},
        {"1.123456789012345678901234567890", "1.0", 0},
        {".1.", "1", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SessionManager::compareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, so every case is also checked backwards.
        EXPECT_EQ(SessionManager::compareVersions(c.b, c.a), -c.result) << c.b << " vs " << c.a;
    }
}

namespace {
// A release-notes sink that hands the session a last-seen version and records what the session
// passes back.
class RecordingReleaseNotes final : public ReleaseNotesSink
{
public:
    QString lastSeenVersion() const override { return lastSeen; }
    // Each call replaces the recorded versions rather than adding to them, so an assertion sees
    // only the latest delivery. calls counts deliveries, which shows whether a failed fetch
    // reached the sink at all.
    void setChangelogEntries(std::vector<ChangelogEntry> entries, const QString& appVersion) override
    {
        ++calls;
        versions.clear();
        for (const auto& e : entries)
            versions << e.version;
        forVersion = appVersion;
    }
    // At "0.0.0" every release counts as newer; the log at the first fetch echoes this value.
    QString lastSeen = QStringLiteral("0.0.0");
    QStringList versions;
    QString forVersion;
    int calls = 0;
};

class VersionTest : public AccountTest
{
protected:
    // A session manager of a given build, sharing the fixture's backend and clock.
    std::unique_ptr<SessionManager> build(const QString& version)
    {
        // An empty version is logged as "Unknown", which compareVersions reads as 0.0.0.
        auto s = std::make_unique<SessionManager>(*backend, *defaults, clock, analytics, reporter, version);
        s->setToastFunction([this](const ToastRequest& t) { toasts.push_back(t); });
        return s;
    }
    // Builds an app_versions row; passing nullptr as notes gives a release without notes, which
    // the tests use as a failing row.
    static Json version(int id, const char* v, const char* status, const QString& created,
                        Json notes = "notes")
    {
        return {{"id", id},
                {"version", v},
                {"release_notes", notes},
                {"created_at", created.toStdString()},
                {"status", status},
                {"features", nullptr},
                {"improvements", nullptr},
                {"bug_fixes", nullptr}};
    }
    // Dates come from the fixture's clock, so the ages stay fixed whatever the wall time.
    QString daysAgo(int days) { return json::isoDateTime(clock.now().addDays(-days)); }
    // An affected list of nullptr means the announcement is meant for every build.
    static Json announcement(int id, const char* message, const char* severity, const char* date, bool active,
                             Json affected = nullptr)
    {
        return {{"id", id},     {"message", message}, {"severity", severity},
                {"date", date}, {"active", active},   {"affected_versions", affected}};
    }
    // The seed replaces the table's rows; the later checks depend on earlier rows being gone.
    void announce(const Json& rows) { standin.seed(QStringLiteral("announcements"), rows, true); }
};
} // namespace

// Build 1.4.2 has a row of its own marked deprecated, so the build counts as deprecated. The
// newest active row is v1.5.0, which makes it the latest. Updates list every row above 1.4.2 in
// date order, the deprecated v1.6.0 included, with the "v" dropped.
TEST_F(VersionTest, CatalogueDecidesDeprecationLatestAndUpdates)
{
    auto s = build(QStringLiteral("1.4.2"));
    standin.seed(QStringLiteral("app_versions"),
                 Json::array({version(4, "v1.6.0", "deprecated", daysAgo(1)),
                              version(3, "v1.5.0", "active", daysAgo(2)),
                              version(2, "v1.4.2", "deprecated", daysAgo(3), nullptr),
                              version(1, "v1.4.0", "active", daysAgo(4))}),
                 true);
    run(s->checkAppVersion());
    EXPECT_TRUE(s->isVersionDeprecated());
    EXPECT_TRUE(s->hasNewerVersion());
    EXPECT_EQ(s->latestVersion(), QStringLiteral("1.5.0")) << "a deprecated release is never the latest";
    const std::vector<SessionManager::VersionUpdate> updates = {{"1.6.0", QStringLiteral("notes")},
                                                                {"1.5.0", QStringLiteral("notes")}};
    EXPECT_EQ(s->versionUpdates(), updates);
    EXPECT_TRUE(log.contains(QStringLiteral("WARNING: Current app version is deprecated!")));
    EXPECT_TRUE(log.contains(QStringLiteral("New version available: 1.5.0")));
    EXPECT_TRUE(log.contains(QStringLiteral("Updates since current version: ")));
    const Json query = standin.requestsTo(QStringLiteral("/rest/v1/app_versions"))[0]["query"];
    EXPECT_EQ(query["order"], "created_at.desc.nullslast");
    // The whole catalogue is read, with no limit on rows.
    EXPECT_FALSE(query.contains("limit"));

    // Without an active release only the deprecation is recomputed; without a row of its own the
    // build is not deprecated.
    standin.seed(QStringLiteral("app_versions"),
                 Json::array({version(5, "v2.0.0", "deprecated", daysAgo(1))}), true);
    // No row is active here, so latest, newer and updates keep their earlier values. No row is
    // 1.4.2, so the build is no longer deprecated.
    run(s->checkAppVersion());
    EXPECT_FALSE(s->isVersionDeprecated());
    EXPECT_EQ(s->latestVersion(), QStringLiteral("1.5.0"));
    EXPECT_TRUE(s->hasNewerVersion());
    EXPECT_EQ(s->versionUpdates(), updates);

    // A failed query changes nothing.
    log.clear();
    // The seed below would mark the build deprecated again if it were read; it stays false, which
    // shows the failed query left the state as it was.
    standin.setFault(fault(QStringLiteral("/rest/v1/app_versions"), {}, 500));
    standin.seed(QStringLiteral("app_versions"),
                 Json::array({version(6, "v1.4.2", "deprecated", daysAgo(1))}), true);
    run(s->checkAppVersion());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to check version status: ")));
    EXPECT_FALSE(s->isVersionDeprecated());
}

TEST_F(VersionTest, UnknownBuildCountsAsVersionZero)
{
    auto s = build(QString()); // no version in the bundle: "Unknown"
    run(s->checkAppVersion());
    EXPECT_TRUE(s->hasNewerVersion());
    // The latest is the first active row in date order, not the highest number, so an undated
    // higher release loses.
    EXPECT_EQ(s->latestVersion(), QStringLiteral("1.0.0")) << "v1.1.0 has no date and sorts last";
    EXPECT_FALSE(s->isVersionDeprecated());
}

// Only the newest row counts. An older active row does not stand in for a newer inactive one. An
// empty affected list matches no build, and "v1.2.3" does not match 1.2.3. Severity maps to the
// toast as warning for 5 s, error for 6 s, success for 4 s and info for 4 s. The capitalised
// "Warning" is unknown and falls back to info.
TEST_F(VersionTest, AnnouncementIsTheNewestRowWhenActiveAndMeantForThisBuild)
{
    struct Case
    {
        const char* name;
        Json rows;
        std::optional<Announcement> published;
        ToastKind kind;
        double seconds;
    };
    const std::vector<Case> cases = {
        {"fixture: newest is active", Json(),
         Announcement{"Scheduled maintenance tonight", AnnouncementSeverity::warning}, ToastKind::warning,
         5.0},
        {"newest inactive",
         Json::array({announcement(11, "Old", "info", "2026-01-01T00:00:00Z", true),
                      announcement(12, "New", "info", "2026-02-01T00:00:00Z", false)}),
         std::nullopt, ToastKind::info, 0},
        {"empty list of versions",
         Json::array({announcement(13, "None", "error", "2026-02-01T00:00:00Z", true, Json::array())}),
         std::nullopt, ToastKind::info, 0},
        {"prefixed version",
         Json::array({announcement(14, "Pre", "error", "2026-02-01T00:00:00Z", true, {"v1.2.3"})}),
         std::nullopt, ToastKind::info, 0},
        {"this build",
         Json::array({announcement(15, "Ours", "error", "2026-02-01T00:00:00Z", true, {"1.0", "1.2.3"})}),
         Announcement{"Ours", AnnouncementSeverity::error}, ToastKind::error, 6.0},
        {"success", Json::array({announcement(16, "Yay", "success", "2026-02-01T00:00:00Z", true)}),
         Announcement{"Yay", AnnouncementSeverity::success}, ToastKind::success, 4.0},
        {"unknown severity", Json::array({announcement(17, "Cap", "Warning", "2026-02-01T00:00:00Z", true)}),
         Announcement{"Cap", AnnouncementSeverity::info}, ToastKind::info, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = build(QStringLiteral("1.2.3"));
        // A null rows value keeps the fixture's own announcement.
        if (!c.rows.is_null()) announce(c.rows);
        toasts.clear();
        run(s->fetchAnnouncements());
        // Lets queued work, such as the toast, run before the toasts are counted.
        pump([] { return false; }, 0, 2);
        EXPECT_EQ(s->announcement(), c.published);
        // ASSERT rather than EXPECT, so toasts[0] below is only read when it exists.
        ASSERT_EQ(toasts.size(), c.published ? 1u : 0u);
        if (c.published) {
            EXPECT_EQ(toasts[0].title, QStringLiteral("New Announcement"));
            EXPECT_EQ(toasts[0].description, c.published->message);
            EXPECT_EQ(toasts[0].kind, c.kind);
            EXPECT_EQ(toasts[0].seconds, c.seconds);
        }
    }
    const Json query = standin.requestsTo(QStringLiteral("/rest/v1/announcements"))[0]["query"];
    EXPECT_EQ(query["order"], "date.desc.nullslast");
    EXPECT_EQ(query["limit"], "1");
}

// A toast is remembered by message and severity, not by id. Clearing an announcement resets what
// is published and logged, but not that memory.
TEST_F(VersionTest, AnAnnouncementIsToastedOncePerProcess)
{
    auto fetch = [&] {
        run(session->fetchAnnouncements());
        pump([] { return false; }, 0, 2);
    };
    fetch();
    ASSERT_EQ(toasts.size(), 1u);
    // The log is emptied so that the check below sees only the later fetches.
    log.clear();
    fetch();
    // Same message and severity under a new id: nothing either.
    announce(Json::array(
        {announcement(30, "Scheduled maintenance tonight", "warning", "2026-03-01T00:00:00Z", true)}));
    fetch();
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_FALSE(log.contains(QStringLiteral("Fetched announcement: ")));

    // Cleared, then active again: published and logged again, but no second toast.
    announce(Json::array(
        {announcement(2, "Scheduled maintenance tonight", "warning", "2026-03-01T00:00:00Z", false)}));
    fetch();
    EXPECT_FALSE(session->announcement());
    announce(Json::array(
        {announcement(2, "Scheduled maintenance tonight", "warning", "2026-03-01T00:00:00Z", true)}));
    fetch();
    EXPECT_TRUE(session->announcement());
    EXPECT_TRUE(log.contains(QStringLiteral("Fetched announcement: Scheduled maintenance tonight")));
    EXPECT_EQ(toasts.size(), 1u);
}

// Release v1.4.0 is deprecated and v1.2.9 is older than the created_at cutoff, so both drop out.
// The rows left are v1.3.0 and v1.1.0, in date order. Raising the last seen version to 1.2.0 then
// drops v1.1.0.
TEST_F(VersionTest, ReleaseNotesAreRecentActiveAndNewerThanTheLastSeen)
{
    RecordingReleaseNotes notes;
    session->setReleaseNotesSink(&notes);
    Json rows = Json::array(
        {version(1, "v1.4.0", "deprecated", daysAgo(5)), version(2, "v1.3.0", "active", daysAgo(10)),
         version(3, "v1.2.9", "active", daysAgo(400)), version(4, "v1.1.0", "active", daysAgo(20))});
    // Stored with another zone and precision: still compared as an instant.
    rows[3]["created_at"] =
        clock.now().addDays(-20).toOffsetFromUtc(7200).toString(Qt::ISODate).toStdString();
    standin.seed(QStringLiteral("app_versions"), rows, true);

    run(session->fetchChangelogEntries());
    EXPECT_EQ(notes.versions, QStringList({"v1.3.0", "v1.1.0"}));
    EXPECT_EQ(notes.forVersion, QStringLiteral("1.2.3"));
    EXPECT_TRUE(log.contains(QStringLiteral("Fetching changelog entries since version 0.0.0...")));
    EXPECT_TRUE(log.contains(QStringLiteral("Found 2 new changelog entries")));
    const Json query = standin.requestsTo(QStringLiteral("/rest/v1/app_versions"))[0]["query"];
    EXPECT_EQ(query["status"], "eq.active");
    EXPECT_TRUE(query["created_at"].get<std::string>().starts_with("gte."));

    notes.lastSeen = QStringLiteral("1.2.0");
    run(session->fetchChangelogEntries());
    EXPECT_EQ(notes.versions, QStringList({"v1.3.0"}));

    // A recent active release without notes fails the whole fetch; the store is not touched.
    rows.push_back(version(5, "v1.3.5", "active", daysAgo(1), nullptr));
    standin.seed(QStringLiteral("app_versions"), rows, true);
    log.clear();
    run(session->fetchChangelogEntries());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to fetch changelog entries: ")));
    // The failed third fetch left the count at the two earlier deliveries.
    EXPECT_EQ(notes.calls, 2);
}
