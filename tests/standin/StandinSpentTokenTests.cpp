// A spent refresh token leads to its session's live one only for the retry window: after it, at a
// clean stop and at the next start, the data file keeps no successor, so an old token (a keyring
// backup, a file set aside) together with today's file unseals nothing. The seal itself is an AEAD
// keyed by the spent token alone.
#include "HostileClient.h"
#include "StandinProcess.h"
#include "SuccessorSeal.h"
#include "support/TestHelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

namespace tarrow::test::spent {
namespace {

using Json = nlohmann::ordered_json;
using tarrow::standin::SuccessorSeal;

// How many spent tokens of the file still keep a successor; -1 when the file cannot be read.
int keptSuccessors(const QString& path)
{
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM refresh_tokens WHERE successor IS NOT NULL", -1,
                               &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

class StandinSpentTokenTest : public ::testing::Test
{
protected:
    bool start(const QStringList& options)
    {
        standin.setWellKnownKey(true);
        standin.setExtraArguments(options + QStringList{QStringLiteral("--data"), file});
        QString error;
        const bool ok = standin.start(&error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    // {status, body} of a token grant.
    std::pair<int, Json> grant(const std::string& type, const Json& body)
    {
        httplib::Client http = applicationClient(standin.port());
        auto r =
            http.Post("/auth/v1/token?grant_type=" + type, kAnonHeaders, body.dump(), "application/json");
        return r ? std::make_pair(r->status, Json::parse(r->body, nullptr, false))
                 : std::make_pair(0, Json());
    }

    // Signs Alice in and refreshes three times; the refresh tokens spent on the way.
    std::vector<std::string> threeRefreshes()
    {
        std::vector<std::string> spent;
        auto [status, session] =
            grant("password", Json{{"email", "alice@example.com"}, {"password", "alice-password-1"}});
        EXPECT_EQ(status, 200);
        for (int i = 0; i < 3 && status == 200; ++i) {
            spent.push_back(session.value("refresh_token", ""));
            std::tie(status, session) = grant("refresh_token", Json{{"refresh_token", spent.back()}});
            EXPECT_EQ(status, 200) << session.dump();
        }
        return spent;
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("offline-backend.sqlite"));
    StandinProcess standin;
};

TEST_F(StandinSpentTokenTest, SuccessorsAreForgottenOnceTheirRetryWindowHasPassed)
{
    ASSERT_TRUE(start({}));
    const std::vector<std::string> spent = threeRefreshes();
    ASSERT_EQ(spent.size(), 3u);
    EXPECT_EQ(keptSuccessors(file), 3);
    // Within the window a retry still gets the session's live token.
    EXPECT_EQ(grant("refresh_token", Json{{"refresh_token", spent.back()}}).first, 200);

    standin.advanceClock(12);
    EXPECT_EQ(keptSuccessors(file), 0);
    // A spent token is still known as spent: its reuse ends the session.
    const auto reused = grant("refresh_token", Json{{"refresh_token", spent.front()}});
    EXPECT_EQ(reused.first, 400);
    EXPECT_EQ(reused.second.value("error_code", ""), "refresh_token_already_used");
    standin.stop();
    EXPECT_EQ(keptSuccessors(file), 0);
}

// The application's own backend has no clock to move: its successors go on the real clock, and
// all of them at a clean stop.
TEST_F(StandinSpentTokenTest, TheApplicationsBackendForgetsThemOnTheRealClockAndAtAStop)
{
    ASSERT_TRUE(start({QStringLiteral("--no-control")}));
    ASSERT_EQ(threeRefreshes().size(), 3u);
    standin.stop();
    EXPECT_EQ(keptSuccessors(file), 0);

    ASSERT_TRUE(start({QStringLiteral("--no-control")}));
    ASSERT_EQ(threeRefreshes().size(), 3u);
    EXPECT_TRUE(waitUntil([&] { return keptSuccessors(file) == 0; }, 60000));
    standin.stop();
    EXPECT_EQ(keptSuccessors(file), 0);
}

TEST(SuccessorSealTest, OpensOnlyWithTheSpentTokenAndUnchanged)
{
    const std::string spent = "spent-refresh-token", successor = "live-refresh-token";
    const std::string sealed = SuccessorSeal::seal(spent, successor);
    EXPECT_EQ(SuccessorSeal::open(spent, sealed), successor);
    EXPECT_NE(SuccessorSeal::seal(spent, successor), sealed); // a nonce of its own each time
    EXPECT_EQ(sealed.find(successor), std::string::npos);

    std::string flipped = sealed;
    flipped[flipped.size() - 5] = flipped[flipped.size() - 5] == '0' ? '1' : '0';
    const std::string cases[] = {flipped, sealed.substr(0, sealed.size() - 2), "", "00ff", "gcm1:00"};
    EXPECT_EQ(SuccessorSeal::open("another-token", sealed), std::nullopt);
    for (const std::string& bad : cases)
        EXPECT_EQ(SuccessorSeal::open(spent, bad), std::nullopt) << bad;
}

} // namespace
} // namespace tarrow::test::spent
