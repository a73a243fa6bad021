// The streaming recogniser against the stand-in's WebSocket endpoint, on virtual time for the
// 5 s flush wait.
#include "SpeechStandin.h"
#include "pipeline/WhisperStreamer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "support/TestHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;
using Json = StandinProcess::Json;

namespace {
// Interleaved frames with every channel carrying the same slow sine at amplitude 0.2. With the 48
// kHz stereo defaults, tone(4800) is 0.1 s of audio.
AudioBuffer tone(int frames, int rate = 48000, int channels = 2)
{
    AudioBuffer b;
    b.format = {rate, channels};
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            b.samples.push_back(float(0.2 * std::sin(i * 0.05)));
    return b;
}

class StreamerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    }

    std::unique_ptr<WhisperStreamer> make(const QString& key = SpeechStandin::apiKey(),
                                          BackendKind backend = BackendKind::hosted)
    {
        return std::make_unique<WhisperStreamer>(
            speech.streamUrl(), key, [this] { return language; }, clock, backend);
    }
    // Five seconds of audio.
    static std::vector<AudioBuffer> fiveSeconds()
    {
        std::vector<AudioBuffer> audio;
        // 50 buffers of 4800 frames at 48 kHz is 50 × 0.1 s = 5 s.
        for (int i = 0; i < 50; ++i)
            audio.push_back(tone(4800));
        return audio;
    }
    // Until the completion has run, moving virtual time with real time (the stand-in's answer and
    // its progress come in real time); the virtual time since the flush when it ran, or -1.
    qint64 completionAfterFlush(int timeoutMs)
    {
        QElapsedTimer real;
        real.start();
        // `advanced` holds the real milliseconds already applied to the virtual clock, so each
        // poll adds only the real time since the previous poll.
        qint64 advanced = 0;
        const bool done = waitUntil(
            [&] {
                clock.advance(real.elapsed() - advanced);
                advanced = real.elapsed();
                return calls > 0;
            },
            timeoutMs);
        // The result is in virtual milliseconds; for example, a flush at 200 ms and a completion
        // at 5250 ms return 5050.
        return done ? completedAtMs - flushedAtMs : -1;
    }

    // Starts, waits for the metadata to arrive, streams buffers, and flushes; the completion's
    // value lands in `result` (and `calls` counts the runs).
    void streamAndFlush(WhisperStreamer& s, const std::vector<AudioBuffer>& buffers)
    {
        s.startStreaming();
        waitUntil(
            [&] {
                return !speech.status()["streams"].empty() &&
                       !speech.status()["streams"][0]["metadata"].is_null();
            },
            3000);
        for (const auto& b : buffers)
            s.sendAudio(b);
        // Lets queued sends go out before the flush time is recorded.
        QCoreApplication::processEvents();
        // Taken just before the flush, so completion time is measured from the flush on the
        // virtual clock.
        flushedAtMs = clock.elapsedMs();
        s.stopStreamingWithFlush([this](std::optional<QString> r) {
            result = r;
            completedAtMs = clock.elapsedMs();
            ++calls;
        });
    }
    bool completed(int ms = 3000)
    {
        return waitUntil([&] { return calls > 0; }, ms);
    }
    Json stream(int i = 0) { return speech.status()["streams"][i]; }

    StandinProcess standin;
    SpeechStandin speech{standin};
    VirtualClock clock;
    LogCapture log;
    Json language = Json{{"audio_language", "de"}};
    std::optional<QString> result;
    int calls = 0;
    qint64 flushedAtMs = 0, completedAtMs = 0;
};
} // namespace

TEST_F(StreamerTest, SendsMetadataChunksAndFlushThenJoinsTheFinals)
{
    speech.script(Json{{"stream", Json{{"finals", Json::array({"A", "B", "C"})}}}});
    auto s = make();
    // Three uneven buffer lengths. A separate 16 kHz converter computes the sample total the
    // streamer should produce from them.
    const std::vector<AudioBuffer> buffers = {tone(4800), tone(1000), tone(3333)};
    AudioConverter reference(16000);
    std::size_t converted = 0;
    for (const auto& b : buffers)
        converted += reference.convert(b)->samples.size();

    streamAndFlush(*s, buffers);
    ASSERT_TRUE(completed());
    EXPECT_EQ(result, std::optional<QString>(QStringLiteral("A B C")));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s->state(), WhisperStreamer::State::finished);

    ASSERT_TRUE(waitUntil([&] { return stream()["closed"].get<bool>(); }));
    const Json seen = stream();
    EXPECT_TRUE(seen["authorization_ok"].get<bool>());
    EXPECT_EQ(seen["path"], "/environments/production/websocket");
    const Json expectedMetadata = {
        {"streaming_vad_config",
         {{"threshold", 0.5}, {"min_silence_duration_ms", 4000.0}, {"speech_pad_ms", 60.0}}},
        {"streaming_params",
         {{"encoding", "pcm_s16le"}, {"sample_rate", 16000}, {"enable_partial_transcripts", true}}},
        {"whisper_params", {{"audio_language", "de"}}}};
    EXPECT_EQ(seen["metadata"], expectedMetadata);
    // Only whole 512-sample chunks are sent, so the count is the converted total divided by 512,
    // rounded down. A total of 1600 would give 3 chunks, with the last 64 samples never sent.
    EXPECT_EQ(seen["chunks"].get<std::size_t>(), converted / 512) << "only whole 512-sample chunks leave";
    EXPECT_EQ(seen["odd_chunks"], 0);
    EXPECT_FALSE(seen["audio_before_metadata"].get<bool>());
    EXPECT_EQ(seen["texts"], Json::array({"{\"flush\": true}"}));
    // 1000 is the WebSocket normal-closure code.
    EXPECT_EQ(seen["close_code"], 1000);
    // Our own close after the final is the normal path: it logs no error.
    EXPECT_TRUE(waitUntil([&] { return log.contains("WebSocket closed after the stream finished"); }));
    EXPECT_FALSE(log.contains("WebSocket receive error"));
    EXPECT_FALSE(log.contains("error encountered"));
    // Each line is checked because a transcript fragment could appear inside any message.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(QLatin1String("B C"))) << "no transcript text in the log";
    }
}

TEST_F(StreamerTest, FinalsBeforeTheFlushAndBinaryFramesCount)
{
    speech.script(Json{{"stream", Json{{"early_finals", Json::array({"early"})},
                                       {"finals", Json::array({"late"})},
                                       {"binary_frames", true},
                                       {"delay_ms", 200}}}});
    auto s = make();
    streamAndFlush(*s, {tone(4800)});
    ASSERT_TRUE(completed());
    EXPECT_EQ(result.value_or("<none>"), "early late");
}

TEST_F(StreamerTest, UnansweredFlushEndsAfterFiveSecondsWithWhatArrived)
{
    // Each of the queue's two entries scripts one of the loop's two streams, in turn. Both ignore
    // the flush; only the first sends a final before it.
    speech.script(Json{{"stream_queue", Json::array({Json{{"mode", "ignore_flush"},
                                                          {"early_finals", Json::array({"so far"})}},
                                                     Json{{"mode", "ignore_flush"}}})}});
    for (const char* expected : {"so far", ""}) {
        calls = 0;
        auto s = make();
        streamAndFlush(*s, {tone(4800)});
        // 300 real milliseconds pass with the virtual clock still, and nothing completes. 4999
        // virtual ms still leave it pending, and the 5000th fires the wait. The completion then
        // carries whatever finals arrived: "so far" for the first stream and "" for the second.
        EXPECT_FALSE(completed(300));
        clock.advance(4999);
        EXPECT_EQ(calls, 0);
        clock.advance(1);
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(result.value_or("<none>"), expected);
        EXPECT_TRUE(log.contains("WhisperStream flush timed out"));
    }
}

// A configured service that keeps sending empty partials after the flush but no answer is given
// up 5 s after the flush, with what it had said before.
TEST_F(StreamerTest, AConfiguredServiceStillTalkingIsCutOffFiveSecondsAfterTheFlush)
{
    speech.script(Json{
        {"stream", Json{{"finals", Json::array({"Late words."})}, {"delay_ms", 20000}, {"progress", true}}}});
    auto s = make();
    streamAndFlush(*s, fiveSeconds());
    const qint64 waited = completionAfterFlush(30000);
    ASSERT_GE(waited, 0) << "never completed";
    // The range allows for the step between polls in completionAfterFlush.
    EXPECT_GE(waited, 5000);
    // Well short of the 15 s the embedded backend would be given for five seconds of audio.
    EXPECT_LT(waited, 10000);
    EXPECT_EQ(result.value_or("<none>"), "");
    EXPECT_TRUE(log.contains("WhisperStream flush timed out"));
    EXPECT_FALSE(log.contains("still coming"));
}

// The embedded backend, slow to answer the flush on this machine but saying it is still at work
// (an empty partial every second), is waited for, rather than given up after 5 s and the recording
// recognised again.
TEST_F(StreamerTest, TheEmbeddedBackendStillAnsweringTheFlushIsWaitedFor)
{
    // A 7 s delay would exceed the 5 s a hosted streamer is given, yet the embedded backend, still
    // hearing progress, waits and gets the final.
    speech.script(Json{
        {"stream", Json{{"finals", Json::array({"Late words."})}, {"delay_ms", 7000}, {"progress", true}}}});
    auto s = make(SpeechStandin::apiKey(), BackendKind::embedded);
    // Five seconds of audio: the wait may last up to 15 s.
    streamAndFlush(*s, fiveSeconds());
    ASSERT_GE(completionAfterFlush(30000), 0) << "never completed";
    EXPECT_EQ(result.value_or("<none>"), "Late words.");
    EXPECT_FALSE(log.contains("WhisperStream flush timed out"));
}

TEST_F(StreamerTest, AnyStreamFailureGivesNoTranscript)
{
    struct Case
    {
        const char* name;
        Json script;
        const char* key;
        bool needsTimeout;
    } cases[] = {
        {"malformed frame", Json{{"mode", "malformed"}}, "standin-speech-key", false},
        {"garbage while streaming", Json{{"mode", "garbage_while_streaming"}}, "standin-speech-key", false},
        {"early close", Json{{"mode", "early_close"}}, "standin-speech-key", false},
        {"wrong key", Json::object(), "wrong-key", false},
    };
    for (const auto& c : cases) {
        calls = 0;
        result = QStringLiteral("unset");
        speech.script(Json{{"stream", c.script}});
        auto s = make(QString::fromLatin1(c.key));
        s->startStreaming();
        // A condition that never holds, used only to let 300 ms of real time pass for the server's
        // scripted early moves.
        waitUntil([&] { return false; }, 300); // the server's early moves
        s->sendAudio(tone(4800));
        QCoreApplication::processEvents();
        s->stopStreamingWithFlush([this](std::optional<QString> r) {
            result = r;
            ++calls;
        });
        // If the failure has not completed within 1.5 s of real time, 5 s of virtual time ends the
        // flush wait. Either way the completion must run once, with no value, and errors must be
        // flagged.
        if (!completed(1500)) clock.advance(5000);
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_FALSE(result.has_value()) << c.name;
        EXPECT_TRUE(s->encounteredErrors()) << c.name;
    }
}

TEST_F(StreamerTest, UnconvertibleAudioFailsTheStream)
{
    auto s = make();
    // An empty buffer cannot be converted. The completion then gets nullopt rather than an empty
    // string, the same as the failures above.
    streamAndFlush(*s, {AudioBuffer{}});
    ASSERT_TRUE(completed());
    EXPECT_FALSE(result.has_value());
}

TEST_F(StreamerTest, StopWithoutFlushClosesNormallyAndRunsNoCompletion)
{
    auto s = make();
    s->startStreaming();
    ASSERT_TRUE(
        waitUntil([&] { return !speech.status()["streams"].empty() && !stream()["metadata"].is_null(); }));
    // After this stop, both a second stop and a flush come too late. The second stop is logged,
    // and the flush's completion never runs, even 6 s later, which is past the 5 s wait.
    s->stopStreamingNoFlush();
    EXPECT_EQ(s->state(), WhisperStreamer::State::finished);
    ASSERT_TRUE(waitUntil([&] { return stream()["closed"].get<bool>(); }));
    EXPECT_EQ(stream()["close_code"], 1000);
    EXPECT_FALSE(stream()["flush_received"].get<bool>());
    s->stopStreamingNoFlush();
    EXPECT_TRUE(log.contains("inappropriate streaming stop without flush"));
    s->stopStreamingWithFlush([this](std::optional<QString>) { ++calls; });
    clock.advance(6000);
    EXPECT_EQ(calls, 0) << "a flush after the end is ignored";
}

TEST_F(StreamerTest, CompletionRunsExactlyOnce)
{
    // The 300 ms delay leaves time to issue a second flush and a stop without flush while the
    // first flush is pending. Neither one replaces or repeats the first completion.
    speech.script(Json{{"stream", Json{{"delay_ms", 300}}}});
    auto s = make();
    streamAndFlush(*s, {tone(4800)});
    int second = 0;
    s->stopStreamingWithFlush([&](std::optional<QString>) { ++second; });
    s->stopStreamingNoFlush();
    EXPECT_TRUE(log.contains("inappropriate streaming stop without flush"));
    ASSERT_TRUE(completed());
    // Advancing 5 s after the completion shows the pending flush timer is discarded rather than
    // firing, which the log reports.
    clock.advance(5000);
    EXPECT_TRUE(log.contains("timeout unused, flush worked"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(result.value_or("<none>"), "Hello from the stand-in.");
}

// Each case feeds one text message straight into a fresh streamer that has no address or key. A
// final keeps only its first segment's text, and a non-final partial adds nothing. A non-boolean
// post_flush is ignored. Empty segments, a missing or non-boolean is_final, a segment without
// text, an empty object, an array and non-JSON all count as errors.
TEST_F(StreamerTest, MessageShapes)
{
    struct Case
    {
        const char* message;
        bool failed;
        QStringList finals;
    } cases[] = {
        {R"({"is_final": true, "segments": [{"text": "one"}, {"text": "two"}]})", false, {"one"}},
        {R"({"is_final": false, "segments": [{"text": "partial"}], "post_flush": true})", false, {}},
        {R"({"is_final": true, "segments": [{"text": "x"}], "post_flush": "yes"})", false, {"x"}},
        {R"({"is_final": true, "segments": []})", true, {}},
        {R"({"segments": [{"text": "no flag"}]})", true, {}},
        {R"({"is_final": true, "segments": [{"start": 1}]})", true, {}},
        {R"({"is_final": 1, "segments": [{"text": "x"}]})", true, {}},
        {R"({})", true, {}},
        {R"([1])", true, {}},
        {"not json", true, {}},
    };
    for (const auto& c : cases) {
        WhisperStreamer s(QUrl(), QString(), {}, clock, BackendKind::hosted);
        s.handleMessage(QString::fromUtf8(c.message));
        EXPECT_EQ(s.encounteredErrors(), c.failed) << c.message;
        EXPECT_EQ(s.finalTranscripts(), c.finals) << c.message;
    }
    // A post-flush final while still streaming completes nothing.
    WhisperStreamer s(QUrl(), QString(), {}, clock, BackendKind::hosted);
    s.handleMessage(R"({"is_final": true, "segments": [{"text": "x"}], "post_flush": true})");
    // Lets any queued completion run before the state is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(s.state(), WhisperStreamer::State::streaming);
}
