// A spent refresh token leads to its session's live one only for the retry window: after it, at a
// clean stop and at the next start, the data file keeps no successor, so an old token (a keyring
// backup, a file set aside) together with today's file unseals nothing; nor does its write-ahead
// log while the backend runs. The seal itself is an AEAD keyed by the spent token alone. With no
// successor pending the backend sleeps.
#include "Attacks.h"
#include "HostileClient.h"
#include "ProcessWakeups.h"
#include "StandinProcess.h"
#include "SuccessorSeal.h"
#include "support/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <iostream>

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

// The sealed successors the file keeps, as stored.
std::vector<QByteArray> sealedSuccessors(const QString& path)
{
    sqlite3* db = nullptr;
    std::vector<QByteArray> out;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT successor FROM refresh_tokens WHERE successor IS NOT NULL", -1,
                               &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                 sqlite3_column_bytes(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

// How many copies of the texts the file and its write-ahead log hold, byte for byte: what a copy
// of the files would give away, whatever SQLite still counts as live.
int copiesIn(const QString& path, const std::vector<QByteArray>& texts)
{
    int n = 0;
    for (const QString& name : {path, QString(path + QStringLiteral("-wal"))}) {
        QFile file(name);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        for (const QByteArray& text : texts)
            n += int(bytes.count(text));
    }
    return n;
}

// A token grant's {status, body}; {0, null} without an answer.
std::pair<int, Json> grant(int port, const httplib::Headers& headers, const std::string& type,
                           const Json& body)
{
    httplib::Client http = applicationClient(port);
    auto r = http.Post("/auth/v1/token?grant_type=" + type, headers, body.dump(), "application/json");
    return r ? std::make_pair(r->status, Json::parse(r->body, nullptr, false)) : std::make_pair(0, Json());
}

// Signs Alice in and refreshes three times; the refresh tokens spent on the way.
std::vector<std::string> threeRefreshes(int port, const httplib::Headers& headers)
{
    std::vector<std::string> spent;
    auto [status, session] = grant(port, headers, "password",
                                   Json{{"email", "alice@example.com"}, {"password", "alice-password-1"}});
    EXPECT_EQ(status, 200);
    for (int i = 0; i < 3 && status == 200; ++i) {
        spent.push_back(session.value("refresh_token", ""));
        std::tie(status, session) =
            grant(port, headers, "refresh_token", Json{{"refresh_token", spent.back()}});
        EXPECT_EQ(status, 200) << session.dump();
    }
    return spent;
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

    std::pair<int, Json> grant(const std::string& type, const Json& body)
    {
        return spent::grant(standin.port(), kAnonHeaders, type, body);
    }
    std::vector<std::string> threeRefreshes() { return spent::threeRefreshes(standin.port(), kAnonHeaders); }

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

// The CPU time the process has used, in clock ticks.
long cpuTicksOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // After the name: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLong() + fields[12].toLong() : -1;
}

// The application's own backend, as it starts it.
class ShippedSuccessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    }

    std::vector<std::string> threeRefreshes()
    {
        return spent::threeRefreshes(standin.port(), standin.anonHeaders());
    }

    // Wake-ups over a window of kIdleSeconds, opened once the process has done its start-up's
    // work (the speech model's warm-up) or a request's: no CPU tick used in two seconds. A count of
    // events, not a time.
    long idleWakeups()
    {
        const qint64 pid = standin.process.pid();
        EXPECT_TRUE(waitUntil(
            [&] {
                const long before = cpuTicksOf(pid);
                QThread::msleep(2000);
                return cpuTicksOf(pid) - before <= 1;
            },
            180000))
            << "the backend never came to rest";
        const long before = contextSwitchesOf(pid, true);
        QThread::msleep(kIdleSeconds * 1000);
        return contextSwitchesOf(pid, true) - before;
    }

    static constexpr int kIdleSeconds = 10;
    ShippedStandin standin;
};

TEST_F(ShippedSuccessorTest, ClearedSuccessorsLeaveNoCopyInTheFileNorItsLog)
{
    const QString file = standin.dataFile();
    ASSERT_EQ(threeRefreshes().size(), 3u);
    const std::vector<QByteArray> sealed = sealedSuccessors(file);
    ASSERT_FALSE(sealed.empty());
    EXPECT_GT(copiesIn(file, sealed), 0) << "a kept successor is seen in the raw bytes";

    // Once the retry window has passed, neither the file nor its log gives a successor away.
    EXPECT_TRUE(waitUntil(
        [&] {
            QThread::msleep(200);
            return keptSuccessors(file) == 0 && copiesIn(file, sealed) == 0;
        },
        60000));
    EXPECT_EQ(keptSuccessors(file), 0);
    EXPECT_EQ(copiesIn(file, sealed), 0) << "cleared successors are still in the file or its -wal";
    EXPECT_TRUE(standin.process.isRunning());
}

TEST_F(ShippedSuccessorTest, TheIdleBackendSleepsWithNoSuccessorPending)
{
    ASSERT_TRUE(speechModelLoaded(standin.port(), standin.speechKey));
    // At most one wake-up in five seconds (it woke every two for the successors' sweep).
    const long limit = kIdleSeconds / 5;
    const long atRest = idleWakeups();
    std::cout << "the idle backend woke " << atRest << " times in " << kIdleSeconds << " s\n";
    EXPECT_LE(atRest, limit);

    ASSERT_EQ(threeRefreshes().size(), 3u);
    ASSERT_TRUE(waitUntil([&] { return keptSuccessors(standin.dataFile()) == 0; }, 60000));
    const long afterClearing = idleWakeups();
    std::cout << "once its successors were forgotten it woke " << afterClearing << " times in "
              << kIdleSeconds << " s\n";
    EXPECT_LE(afterClearing, limit);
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
