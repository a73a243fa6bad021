// What a table request sees and changes beside writers of the same rows, as the application's own
// stand-in runs (--no-control), in memory and on a file: a select answers one moment, and a write
// by another column than the key takes every row that matches when it takes effect.
#include "HostileClient.h"
#include "StandinProcess.h"

#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace tarrow::test::consistency {
namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

const std::string kBob = "22222222-2222-4222-8222-222222222222";
// Bob's rows of these tests, beside his fixture row; large enough that a table is read in many
// parts.
const std::string kMine = "start_time=eq.consistency";
constexpr int kRows = 3000;

struct Storage
{
    const char* name;
    bool file;
};
const Storage kStorages[] = {{"in memory", false}, {"on a file", true}};

// A client's loop on a thread of its own, told to stop and joined when this goes, also when an
// assertion leaves the test early.
class Beside
{
public:
    explicit Beside(std::function<void(const std::atomic<bool>& stop)> loop)
        : m_thread([this, loop = std::move(loop)] { loop(m_stop); })
    {
    }
    ~Beside() { join(); }
    void join()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class StandinConsistencyTest : public ::testing::Test
{
protected:
    // Starts the stand-in, signs Bob in and gives him kRows rows; false when any step failed.
    bool startWithBobsRows(const Storage& storage)
    {
        arguments = {QStringLiteral("--no-control")};
        if (storage.file)
            arguments << QStringLiteral("--data")
                      << dir.filePath(QStringLiteral("offline-%1.sqlite").arg(++files));
        beside.reset();
        standin = std::make_unique<StandinProcess>();
        standin->setExtraArguments(arguments);
        QString error;
        if (!standin->start(&error)) return ADD_FAILURE() << error.toStdString(), false;
        httplib::Client http = applicationClient(standin->port());
        auto signIn = http.Post("/auth/v1/token?grant_type=password", headers(kAnon),
                                Json{{"email", "bob@example.com"}, {"password", "bob-password-1"}}.dump(),
                                "application/json");
        if (!signIn || signIn->status != 200) return ADD_FAILURE() << "Bob could not sign in", false;
        token = Json::parse(signIn->body).value("access_token", "");
        Json rows = Json::array();
        ids.clear();
        for (int i = 0; i < kRows; ++i) {
            ids.push_back(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
            rows.push_back(Json{{"id", ids.back()},
                                {"user_id", kBob},
                                {"device_id", "idle"},
                                {"app_version", "0"},
                                {"transcript_count", 0},
                                {"start_time", "consistency"},
                                {"end_time", std::string(1000, 'x')}});
        }
        auto inserted = http.Post("/rest/v1/sessions", headers(token), rows.dump(), "application/json");
        if (!inserted || inserted->status != 201) return ADD_FAILURE() << "the rows were not stored", false;
        return true;
    }

    httplib::Headers headers(const std::string& bearer, bool representation = false) const
    {
        httplib::Headers out{{"apikey", kAnon}, {"Authorization", "Bearer " + bearer}};
        if (representation) out.emplace("Prefer", "return=representation");
        return out;
    }

    // Bob's rows of these tests as he reads them; null when refused.
    Json select(httplib::Client& http, const std::string& query)
    {
        auto r = http.Get("/rest/v1/sessions?" + query, headers(token));
        return r && r->status == 200 ? Json::parse(r->body) : Json();
    }

    // A second backend on the same file (a relaunch that overlaps the old one).
    bool startBeside()
    {
        beside = std::make_unique<StandinProcess>();
        beside->setExtraArguments(arguments);
        QString error;
        if (!beside->start(&error)) return ADD_FAILURE() << error.toStdString(), false;
        return true;
    }

    QTemporaryDir dir;
    int files = 0;
    QStringList arguments;
    std::unique_ptr<StandinProcess> standin, beside;
    std::string token;
    std::vector<std::string> ids;
};

// One client writes every row by another column than the key, again and again; every select
// beside it sees all rows at one version, never some at one and the rest at the next.
TEST_F(StandinConsistencyTest, ASelectBesideAWriteOfEveryRowSeesOneMoment)
{
    for (const Storage& storage : kStorages) {
        SCOPED_TRACE(storage.name);
        ASSERT_TRUE(startWithBobsRows(storage));
        std::atomic<int> writes{0};
        std::atomic<bool> writeFailed{false};
        Beside writer([&](const std::atomic<bool>& stop) {
            httplib::Client http = applicationClient(standin->port());
            for (int version = 1; !stop; ++version) {
                auto r = http.Patch("/rest/v1/sessions?" + kMine, headers(token),
                                    Json{{"transcript_count", version}}.dump(), "application/json");
                if (!r || r->status != 204) return void(writeFailed = true);
                ++writes;
            }
        });
        httplib::Client http = applicationClient(standin->port());
        int selects = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(90);
        // A bounded number of selects, while the writer makes progress beside them.
        while ((selects < 60 || writes < 10) && Clock::now() < deadline && !writeFailed) {
            const Json rows = select(http, "select=transcript_count&" + kMine);
            ASSERT_TRUE(rows.is_array()) << "select " << selects;
            ASSERT_EQ(rows.size(), std::size_t(kRows));
            std::map<long long, int> versions;
            for (const Json& row : rows)
                ++versions[row["transcript_count"].get<long long>()];
            ASSERT_EQ(versions.size(), 1u)
                << "select " << selects << " saw " << versions.size() << " versions, the first "
                << versions.begin()->first << " in " << versions.begin()->second << " rows";
            ++selects;
        }
        writer.join();
        EXPECT_FALSE(writeFailed) << "a write failed";
        EXPECT_GE(writes, 2) << "the writer never ran beside the selects";
    }
}

// While a write by another column than the key reads the table, a client makes one row after
// another match its filter, each once the one before was answered. Whatever moment the write takes
// effect at, it takes every row made to match before a row it took: none that came to match
// meanwhile is skipped, and the write never says it succeeded having left one out.
TEST_F(StandinConsistencyTest, AWriteByAnotherColumnTakesTheRowsThatCameToMatchWhileItRead)
{
    struct Case
    {
        const char* method;
        Storage storage;
        bool moverBeside = false; // the rows are changed through another backend on the file
    };
    const Case cases[] = {{"PATCH", kStorages[0]},
                          {"PATCH", kStorages[1]},
                          {"DELETE", kStorages[0]},
                          {"DELETE", kStorages[1]},
                          {"PATCH", kStorages[1], true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.storage.name + (c.moverBeside ? ", moved beside" : ""));
        ASSERT_TRUE(startWithBobsRows(c.storage));
        if (c.moverBeside) ASSERT_TRUE(startBeside());
        const int moverPort = c.moverBeside ? beside->port() : standin->port();
        const bool patch = std::string(c.method) == "PATCH";
        // Rows from both ends of the table in turn: the read passes one before it is changed and
        // meets the other after.
        int low = 0, high = kRows - 1, order = 0;
        for (int round = 0; round < 8 && high - low > 200; ++round) {
            const std::string target = "target-" + std::to_string(round);
            std::atomic<int> moved{0};
            std::atomic<bool> moveFailed{false};
            Beside mover([&](const std::atomic<bool>& written) {
                httplib::Client http = applicationClient(moverPort);
                for (bool fromLow = true; !written && high - low > 0; fromLow = !fromLow) {
                    const std::string& id = ids[fromLow ? low++ : high--];
                    auto r = http.Patch("/rest/v1/sessions?id=eq." + id, headers(token),
                                        Json{{"device_id", target}, {"transcript_count", ++order}}.dump(),
                                        "application/json");
                    if (!r || r->status != 204) return void(moveFailed = true);
                    ++moved;
                }
            });
            while (moved < 2 && !moveFailed)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            httplib::Client http = applicationClient(standin->port());
            const std::string path = "/rest/v1/sessions?device_id=eq." + target;
            const Json body{{"app_version", target}};
            auto r = patch ? http.Patch(path, headers(token, true), body.dump(), "application/json")
                           : http.Delete(path, headers(token, true));
            mover.join();
            ASSERT_FALSE(moveFailed) << "moving a row failed";
            ASSERT_TRUE(r && r->status == 200) << c.method << " round " << round;
            std::set<long long> taken;
            for (const Json& row : Json::parse(r->body))
                taken.insert(row["transcript_count"].get<long long>());
            // The rows that match now and were left as they were.
            std::set<long long> left;
            const Json now = select(http, "select=transcript_count,app_version&device_id=eq." + target);
            ASSERT_TRUE(now.is_array());
            for (const Json& row : now)
                if (row["app_version"] != target) left.insert(row["transcript_count"].get<long long>());
            if (!taken.empty() && !left.empty()) {
                ASSERT_GT(*left.begin(), *taken.rbegin())
                    << c.method << " round " << round << " took " << taken.size()
                    << " rows, the last made to "
                    << "match " << *taken.rbegin() << ", and left " << left.size()
                    << ", the first made to match " << *left.begin();
            }
        }
    }
}

} // namespace
} // namespace tarrow::test::consistency
