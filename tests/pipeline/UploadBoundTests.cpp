// How long a configured (hosted) speech service may take to answer an upload: 15 s from the
// upload's start, whatever the recording's length, for a dictation and for transcribing a saved
// recording again, also when both run at once on the one shared upload client. The bound runs on
// the virtual clock: nothing here waits 15 s.
#include "DictationFixture.h"

#include "pipeline/PipelineError.h"
#include "platform/foundation/Errors.h"
#include "platform/foundation/Logger.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {

const QString kTimedOut =
    QStringLiteral("[Pipeline] The dictation failed: TimeoutError(operation: \"transcribeAudio\")");

class UploadBoundTest : public DictationTest
{
protected:
    // The service takes every upload and answers none in the test's time.
    void stallUploads() { speech->script(Json{{"predict_delay_ms", 120000}}); }
    // Real time only: virtual time stands still from the upload's start until the test moves it.
    bool uploadsArrived(int count)
    {
        return waitUntil([&] { return predictions() >= count; }, 30000);
    }
    // Turns the event loop a little without moving virtual time.
    static void turn()
    {
        waitUntil([] { return false; }, 50);
    }
};

} // namespace

TEST_F(UploadBoundTest, AStalledDictationUploadFailsFifteenSecondsAfterItStarts)
{
    for (const qint64 heldMs : {700, 3000, 10000}) {
        SCOPED_TRACE(heldMs);
        stallUploads();
        LogCapture logs;
        field.text.clear();
        const int before = predictions();
        hold(Fn, heldMs);
        ASSERT_TRUE(uploadsArrived(before + 1));

        clock.advance(14900);
        turn();
        EXPECT_TRUE(pipeline->isProcessing());
        EXPECT_FALSE(logs.contains(kTimedOut)) << "ended before its 15 s";
        clock.advance(100);
        ASSERT_TRUE(waitUntil([&] { return logs.contains(kTimedOut); }, 30000)) << "still waiting at 15 s";
        ASSERT_TRUE(settle());
        EXPECT_TRUE(field.text.isEmpty());
    }
}

// A dictation and the transcription again of a saved 10 s recording, both stalled, started 5.7 s
// apart: each ends 15 s after its own start.
TEST_F(UploadBoundTest, TwoUploadsAtOnceKeepTheirOwnBounds)
{
    standin.setFault(fault(QStringLiteral("/environments/production/predict"), "POST", 500));
    hold(Fn, 10000);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(pump([&] { return !saved().empty(); }));
    const TranscriptItem kept = saved().front();
    ASSERT_EQ(kept.text, "ERROR_TRANSCRIBING");
    EXPECT_NEAR(kept.recordingDuration.value_or(0), 10.0, 0.2);

    standin.clearFaults();
    scriptStyler();
    stallUploads();
    LogCapture logs;
    const int before = predictions();
    auto again = pipeline->retranscribe(kept);
    ASSERT_TRUE(uploadsArrived(before + 1));
    const qint64 againStarted = clock.elapsedMs();
    clock.advance(5000);
    hold(Fn, 700);
    ASSERT_TRUE(uploadsArrived(before + 2));
    const qint64 dictationStarted = clock.elapsedMs();

    clock.advance(againStarted + 14900 - clock.elapsedMs());
    turn();
    EXPECT_FALSE(again.isReady()) << "the transcription again ended before its 15 s";
    clock.advance(100);
    ASSERT_TRUE(waitUntil([&] { return again.isReady(); }, 30000)) << "still waiting at 15 s";
    try {
        runTask(std::move(again));
        ADD_FAILURE() << "expected a time-out";
    } catch (const TimeoutError& e) {
        EXPECT_EQ(e.operation(), "transcribeAudio");
    }
    for (const TranscriptItem& item : saved())
        if (item.id == kept.id) EXPECT_EQ(item.text, "ERROR_TRANSCRIBING") << "changed by a failed try";
    EXPECT_TRUE(pipeline->isProcessing()) << "the dictation's upload goes on";
    EXPECT_FALSE(logs.contains(kTimedOut));

    clock.advance(dictationStarted + 14900 - clock.elapsedMs());
    turn();
    EXPECT_FALSE(logs.contains(kTimedOut)) << "the dictation ended before its 15 s";
    clock.advance(100);
    ASSERT_TRUE(waitUntil([&] { return logs.contains(kTimedOut); }, 30000)) << "still waiting at 15 s";
    ASSERT_TRUE(settle());
    EXPECT_TRUE(field.text.isEmpty());
}
