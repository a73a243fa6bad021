#include "StandinProcess.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/MemorySessionStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "preferences/ConfigManager.h"
#include "support/TestHelpers.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

class RemoteConfig : public ::testing::Test
{
protected:
    using Json = StandinProcess::Json;

    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        BackendConfig config;
        config.baseUrl = standin.baseUrl();
        config.anonKey = StandinProcess::anonKey();
        backend = std::make_unique<BackendClient>(config, std::make_unique<MemorySessionStore>(), clock);
        manager = std::make_unique<ConfigManager>(*backend);
    }

    void load() { runTask(manager->loadConfig()); }
    // The reply the next query gets, whatever the table holds.
    void replyWith(const Json& rows)
    {
        // Earlier faults are cleared first so that only this reply is in force.
        standin.clearFaults();
        StandinProcess::Fault f;
        f.path = QStringLiteral("/rest/v1/app_config");
        f.status = 200;
        f.body = rows;
        standin.setFault(f);
    }
    // One app_config row with a string value.
    static Json row(const char* key, const char* value) { return Json{{"key", key}, {"value", value}}; }

    SystemClock clock;
    StandinProcess standin;
    std::unique_ptr<BackendClient> backend;
    std::unique_ptr<ConfigManager> manager;
    LogCapture log;
};

} // namespace

TEST_F(RemoteConfig, LoadsTheSeededRowWithOneFilteredQuery)
{
    standin.seed(QStringLiteral("app_config"), Json::array({row("product_hunt", "true")}));
    load();
    EXPECT_TRUE(manager->productHunt());
    EXPECT_TRUE(manager->isLoaded());
    const Json requests = standin.requestsTo(QStringLiteral("/rest/v1/app_config"));
    ASSERT_EQ(requests.size(), 1u);
    const Json query = requests[0]["query"];
    // The query selects exactly two columns and filters key with an in.(...) list.
    EXPECT_EQ(query.value("select", ""), "key, value");
    EXPECT_EQ(query.value("key", ""), "in.(product_hunt)") << "only the keys the manager reads";
}

TEST_F(RemoteConfig, OnlyExactTrueOrFalseApplyAndTheLastQualifyingRowWins)
{
    const struct
    {
        const char* name;
        Json rows;
        bool before;
        bool expected;
    } cases[] = {
        {"empty reply", Json::array(), false, false},
        {"True is not true", Json::array({row("product_hunt", "True")}), false, false},
        {"1 is not true", Json::array({row("product_hunt", "1")}), false, false},
        {"blank around", Json::array({row("product_hunt", " true")}), false, false},
        {"last wins", Json::array({row("product_hunt", "true"), row("product_hunt", "false")}), true, false},
        {"a bad value after a good one",
         Json::array({row("product_hunt", "true"), row("product_hunt", "yes")}), false, true},
        {"other keys are ignored", Json::array({row("other", "true")}), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager per case keeps values from earlier cases out. When before is set, a
        // first load sets the flag to true, so the case shows whether the second reply overrides
        // it.
        manager = std::make_unique<ConfigManager>(*backend);
        if (c.before) {
            replyWith(Json::array({row("product_hunt", "true")}));
            load();
        }
        replyWith(c.rows);
        load();
        // Rows are applied in order, and a row whose value is not exactly true or false is
        // skipped. So true then yes leaves true, while true then false leaves false.
        EXPECT_EQ(manager->productHunt(), c.expected);
        EXPECT_TRUE(manager->isLoaded());
    }
}

TEST_F(RemoteConfig, OneBadRowDiscardsTheWholeReply)
{
    // The first three replies each contain a row whose value is missing, null or a number; the
    // fourth is a single object rather than an array. Each reply is rejected whole, so even the
    // good first row does not apply.
    for (const Json& bad :
         {Json::array({row("product_hunt", "true"), Json{{"key", "x"}}}),
          Json::array({row("product_hunt", "true"), Json{{"key", "x"}, {"value", nullptr}}}),
          Json::array({row("product_hunt", "true"), Json{{"key", "x"}, {"value", 1}}}),
          Json{{"key", "product_hunt"}, {"value", "true"}}}) {
        SCOPED_TRACE(bad.dump());
        manager = std::make_unique<ConfigManager>(*backend);
        log.clear();
        replyWith(bad);
        load();
        EXPECT_FALSE(manager->productHunt());
        // The load still counts as finished, with the defaults.
        EXPECT_TRUE(manager->isLoaded());
        EXPECT_TRUE(log.contains("⚠️ Failed to parse config, using defaults"));
    }
}

TEST_F(RemoteConfig, AFailedRequestNamesTheHostOnlyAndStillEndsTheLoad)
{
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        manager = std::make_unique<ConfigManager>(*backend);
        log.clear();
        standin.clearFaults();
        StandinProcess::Fault f;
        f.path = QStringLiteral("/rest/v1/app_config");
        // A dropped connection and an HTTP 500 are both handled as a failed request.
        if (drop)
            f.drop = true;
        else
            f.status = 500;
        standin.setFault(f);
        // The spy is created before the load so it counts the single isLoadedChanged that the
        // failed load emits.
        QSignalSpy loaded(manager.get(), &ConfigManager::isLoadedChanged);
        load();
        EXPECT_FALSE(manager->productHunt());
        EXPECT_TRUE(manager->isLoaded());
        EXPECT_EQ(loaded.count(), 1);
        const QStringList lines = log.lines();
        ASSERT_FALSE(lines.isEmpty());
        const QString line = lines.last();
        EXPECT_TRUE(line.startsWith("❌ Error loading config from 127.0.0.1: ")) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::number(standin.port()))) << "the host, not the whole address";
    }
}
