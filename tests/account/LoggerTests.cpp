#include "BackendTestFixture.h"
#include "account/ErrorLogger.h"
#include "account/InteractionLogger.h"
#include "platform/foundation/FileIO.h"

#include <QDir>
#include <QFileInfo>

using namespace tarrow;
using namespace tarrow::test;

namespace {
class LoggerTest : public BackendTest
{
protected:
    // Fills every text and timing field, so privacy masking and the omission of unset keys can
    // both be checked.
    LogEntry dictation()
    {
        LogEntry e;
        e.id = QUuid::createUuid();
        e.sessionId = json::parseUuid(session->sessionId());
        e.timestamp = clock.now();
        e.asrText = QStringLiteral("hello world");
        e.llmText = QStringLiteral("Hello, world.");
        e.asrTime = 0.5;
        e.llmTime = 0.25;
        e.recordingTime = 2.0;
        e.totalPipelineTime = 3.0;
        e.appName = QStringLiteral("Editor");
        return e;
    }
    ErrorLogEntry failure(const QString& text)
    {
        ErrorLogEntry e;
        e.id = QUuid::createUuid();
        e.sessionId = session->sessionId();
        e.timestamp = clock.now();
        e.error = text;
        return e;
    }
    // The folder is not created here; a successful upload must leave no file in it.
    QString documents() const { return dir.filePath(QStringLiteral("Documents")); }
    QString localFile() const { return QDir(documents()).filePath(QStringLiteral("interactions.json")); }
};
} // namespace

TEST_F(LoggerTest, DictationRowLeavesAbsentKeysOutAndHonoursPrivacyMode)
{
    signIn();
    // Clears sign-in output, so the final check sees only what the upload printed.
    log.clear();
    LogEntry entry = dictation();
    // Privacy mode masks the three text fields, while timings and app name stay, as the assertions
    // below show.
    entry.applyPrivacyMode();
    InteractionLogger logger(*backend, clock);
    run(logger.log(entry));
    const Json sent = standin.requestsTo(QStringLiteral("/rest/v1/transcript_logs"));
    ASSERT_EQ(sent.size(), 1u);
    // Dividing by 100 accepts any 2xx status.
    EXPECT_EQ(sent[0]["status"].get<int>() / 100, 2);
    const Json& body = sent[0]["body"];
    for (const char* key : {"asr_text", "llm_text", "llm_input_text"})
        EXPECT_EQ(body[key], "N/A (Privacy Mode)") << key;
    EXPECT_EQ(body["asr_time"], 0.5);
    EXPECT_EQ(body["app_name"], "Editor");
    for (const char* key : {"window_title", "bundle_id", "additional_info", "url"})
        EXPECT_FALSE(body.contains(key)) << key;
    EXPECT_TRUE(log.lines().isEmpty()) << "success prints nothing";
}

TEST_F(LoggerTest, DictationRowThatNeverUploadsIsDroppedAfterFourAttempts)
{
    signIn();
    standin.setFault(fault(QStringLiteral("/rest/v1/transcript_logs"), QStringLiteral("POST"), 500));
    InteractionLogger logger(*backend, clock);
    run(logger.log(dictation()));
    // Four attempts with waits doubling from 2 s are 2, 4 and 8 s, which is why the 8.0 second
    // line appears.
    EXPECT_EQ(requestCount(QStringLiteral("/rest/v1/transcript_logs")), 4);
    // One failure line for the whole dropped row, not one per attempt.
    EXPECT_EQ(log.lines().filter(QStringLiteral("Failed to upload log to Supabase: ")).size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("retrying in 8.0 seconds")));
}

TEST_F(LoggerTest, ErrorRowUploadsOrFallsBackToTheLocalFile)
{
    ErrorLogger logger(*backend, clock, InteractionsFile(documents()));
    run(logger.log(failure(QStringLiteral("uploaded"))));
    EXPECT_TRUE(log.contains(QStringLiteral("Error log uploaded successfully")));
    EXPECT_FALSE(QFileInfo::exists(localFile()));

    standin.setFault(fault(QStringLiteral("/rest/v1/error_logs"), QStringLiteral("POST"), 503));
    run(logger.log(failure(QStringLiteral("first"))));
    run(logger.log(failure(QStringLiteral("second"))));
    // One successful POST, then three attempts for each of the two failing rows: 1 + 3 + 3 = 7.
    EXPECT_EQ(requestCount(QStringLiteral("/rest/v1/error_logs")), 1 + 3 + 3);
    EXPECT_EQ(log.lines().filter(QStringLiteral("Failed to upload error log to Supabase: ")).size(), 2);
    // Each failed row is appended to the local file in the order it failed.
    const Json stored = json::decode(*fileio::readAll(localFile()));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["error"], "first");
    EXPECT_EQ(stored[1]["error"], "second");
    EXPECT_TRUE(stored[0]["timestamp"].is_number());
}
