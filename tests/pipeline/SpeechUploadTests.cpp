// The upload recogniser against the stand-in's predict call: the body and headers, the reply's
// segments, every failure's text, and the 15 s bound cutting off a stalled upload.
#include "SpeechStandin.h"
#include "audio/processing/OpusRecorder.h"
#include "pipeline/AIPipeline.h"
#include "pipeline/ASR.h"
#include "pipeline/BoundedCall.h"
#include "pipeline/PipelineError.h"
#include "pipeline/TranscriptionProcessor.h"
#include "platform/foundation/Logger.h"
#include "support/TestHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;
using Json = StandinProcess::Json;

namespace {
std::string fnv1a(const QByteArray& bytes)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    // 16 hex digits plus snprintf's terminating null.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// A real Ogg Opus recording of a short tone, made by the application's own recorder.
QString makeRecording(const QString& path, double seconds)
{
    // A failure to start or to stop gives an empty string, which SetUp turns into an assertion
    // failure for every test.
    OpusRecorder recorder(nullptr);
    if (!recorder.startRecording(path)) return {};
    const int rate = 48000;
    // At 48000 Hz, one second is 48000 frames, fed as 100 blocks of 480. The last block is always
    // a full 480 frames, so a length that is not a multiple of 480 is rounded up; 1000 frames
    // becomes 3 blocks, 1440 samples.
    const int frames = int(seconds * rate);
    for (int start = 0; start < frames; start += 480) {
        AudioBuffer b;
        b.format = {rate, 1};
        for (int i = 0; i < 480; ++i)
            b.samples.push_back(float(0.3 * std::sin(2 * M_PI * 440 * (start + i) / rate)));
        recorder.append(std::move(b));
    }
    return recorder.stopRecording().success ? path : QString();
}

class SpeechUploadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The directory, and the recording inside it, lives until TearDownTestSuite deletes it.
        dir = new QTemporaryDir;
        recordingPath = makeRecording(dir->filePath(QStringLiteral("recording_test.opus")), 1.0);
    }
    static void TearDownTestSuite() { delete dir; }

    void SetUp() override
    {
        // An empty path means makeRecording failed; without this check each test would upload
        // nothing.
        ASSERT_FALSE(recordingPath.isEmpty());
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        asr = std::make_unique<ASR>(
            speech.predictUrl(), SpeechStandin::apiKey(), [this] { return language; }, BackendKind::hosted);
    }

    QString transcribe(ASR& recognizer, std::optional<QString> path)
    {
        // The recogniser takes either a path or raw bytes. With no bytes, the path is the only
        // source, so a nullopt path as well leaves it nothing to read.
        std::optional<QByteArray> noBytes;
        return runTask(recognizer.transcribe(path, noBytes));
    }

    // The failure's title and description, or "" when it is no PipelineError.
    std::pair<QString, QString> failureOf(ASR& recognizer, std::optional<QString> path)
    {
        try {
            // A PipelineError yields its title and description. Any other exception has no title,
            // so its text comes from describeError. A success yields the title "no failure", which
            // fails any comparison with an expected failure.
            transcribe(recognizer, path);
        } catch (const PipelineError& e) {
            return {e.title(), e.description()};
        } catch (const std::exception& e) {
            return {QString(), describeError(e)};
        }
        return {QStringLiteral("no failure"), QString()};
    }

    static QByteArray recordingBytes()
    {
        QFile f(recordingPath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline QString recordingPath;
    StandinProcess standin;
    SpeechStandin speech{standin};
    Json language = Json{{"audio_language", "auto"}, {"language_options", Json::array({"en", "en"})}};
    std::unique_ptr<ASR> asr;
};

// These are the exact user-facing texts the failure tests compare against.
const QString kParseText = QStringLiteral("Failed to parse response. Are you rapidly tapping the hotkey?");
const QString kSavedTitle = QStringLiteral("Transcription Error (Your Recording is Saved)");
const QString kSavedText = QStringLiteral("Try again or switch microphone inputs if possible.");
const QString kNotReadable =
    QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
} // namespace

TEST_F(SpeechUploadTest, UploadsTheRecordingWithTheExactBodyAndHeaders)
{
    EXPECT_EQ(transcribe(*asr, recordingPath), "Hello from the stand-in.");

    const Json seen = speech.status()["predictions"];
    ASSERT_EQ(seen.size(), 1u);
    const Json& p = seen[0];
    EXPECT_TRUE(p["authorization_ok"].get<bool>());
    EXPECT_EQ(p["content_type"], "application/octet-stream");
    EXPECT_TRUE(p["shape_ok"].get<bool>());
    const QByteArray audio = recordingBytes();
    EXPECT_TRUE(audio.startsWith("OggS"));
    // Matching size and hash together show the body carried the file's bytes unaltered.
    EXPECT_EQ(p["audio_size"].get<qsizetype>(), audio.size());
    EXPECT_EQ(p["audio_fnv"], fnv1a(audio));
    EXPECT_EQ(p["audio_keys"], 1);
    EXPECT_EQ(p["input_keys"], 2);
    EXPECT_EQ(p["whisper_params"], language);
    // The received body must be as long as the MessagePack encoding of makeBody's JSON. This ties
    // the bytes actually sent to the structure that the SpeechBody test compares byte for byte.
    EXPECT_EQ(p["body_size"].get<std::size_t>(), Json::to_msgpack(asr->makeBody(audio)).size());
    EXPECT_EQ(recordingBytes(), audio) << "the recording is only read";
}

// The body is packed by hand (the audio copied once): it is byte for byte what the MessagePack
// packer makes of the JSON body, at each of the binary length's widths and their edges.
TEST(SpeechBody, PackedBodyIsTheMessagePackOfTheJsonBody)
{
    // One parameter set has one key and the other has two, so the map header ahead of the audio
    // differs between them.
    const Json params[] = {
        Json{{"audio_language", "auto"}},
        Json{{"audio_language", "de"}, {"language_options", Json::array({"de", "en", "fr"})}},
    };
    for (const Json& p : params) {
        ASR asr(
            QUrl(QStringLiteral("http://127.0.0.1:9/predict")), QStringLiteral("key"), [p] { return p; },
            BackendKind::hosted);
        // 0 and 1 are the smallest sizes. 255/256 and 65535/65536 sit on either side of the limits
        // where MessagePack's binary length moves from one byte to two and from two to four. The
        // last value is one larger size.
        for (const qsizetype size : {0, 1, 255, 256, 65535, 65536, 210352}) {
            SCOPED_TRACE(size);
            QByteArray audio(size, Qt::Uninitialized);
            // A fixed pattern, i*7+3 truncated to a char, so any dropped, shifted or repeated byte
            // changes the packed output.
            for (qsizetype i = 0; i < size; ++i)
                audio[i] = char(i * 7 + 3);
            const std::vector<std::uint8_t> expected = Json::to_msgpack(asr.makeBody(audio));
            const QByteArray packed = asr.packBody(audio);
            ASSERT_EQ(std::vector<std::uint8_t>(packed.begin(), packed.end()), expected) << p.dump();
        }
    }
}

TEST_F(SpeechUploadTest, SegmentTextsAreTrimmedAndJoined)
{
    // Three cases are covered. An empty list gives "". Texts are trimmed and joined by one space,
    // so "  Hello there " and "world.\n" give "Hello there world.". A segment whose text is not a
    // string, or that has no text, is skipped.
    struct Case
    {
        Json segments;
        const char* expected;
    } cases[] = {
        {Json::array(), ""},
        {Json::array({Json{{"text", "  Hello there "}}, Json{{"text", "world.\n"}}}), "Hello there world."},
        {Json::array({Json{{"text", 5}}, Json{{"start", 1}}, Json{{"text", " kept"}}}), "kept"},
    };
    for (const auto& c : cases) {
        // Each case scripts its own segments before its own upload.
        speech.script(Json{{"segments", c.segments}});
        EXPECT_EQ(transcribe(*asr, recordingPath), QString::fromUtf8(c.expected)) << c.segments.dump();
    }
}

TEST_F(SpeechUploadTest, EveryBadAnswerEndsInItsFailureText)
{
    struct Case
    {
        const char* name;
        Json script;
        int faultStatus;
        bool malformed, drop;
        QString title, description;
    } cases[] = {
        {"403", Json::object(), 403, false, false, "Transcription Error",
         "Invalid API key or unauthorized access."},
        {"400", Json::object(), 400, false, false, kSavedTitle, kSavedText},
        {"500", Json::object(), 500, false, false, kSavedTitle, kSavedText},
        {"no segments", Json{{"reply", Json{{"text", "hi"}}}}, 0, false, false, "Transcription Error",
         kParseText},
        {"segments not an array", Json{{"reply", Json{{"segments", "hi"}}}}, 0, false, false,
         "Transcription Error", kParseText},
        {"segment not a map", Json{{"reply", Json{{"segments", Json::array({1})}}}}, 0, false, false,
         "Transcription Error", kParseText},
        {"an array", Json{{"reply", Json::array({1, 2})}}, 0, false, false, "Transcription Error",
         kParseText},
        {"huge", Json{{"huge_bytes", 9 * 1024 * 1024}}, 0, false, false, "Transcription Error", kParseText},
        {"not MessagePack", Json{{"raw_hex", "c1c1"}}, 0, false, false, "", kNotReadable},
        {"truncated", Json::object(), 0, true, false, "", kNotReadable},
    };
    const QByteArray before = recordingBytes();
    for (const auto& c : cases) {
        // Faults are cleared every round so one case's fault cannot carry into the next. A fault
        // is set only when the case asks for one.
        standin.clearFaults();
        speech.script(c.script);
        if (c.faultStatus || c.malformed || c.drop) {
            StandinProcess::Fault f;
            f.path = QStringLiteral("/environments/production/predict");
            f.status = c.faultStatus;
            f.malformed = c.malformed;
            f.drop = c.drop;
            standin.setFault(f);
        }
        const auto [title, description] = failureOf(*asr, recordingPath);
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_EQ(description, c.description) << c.name;
    }
    // After all ten failing uploads, the recording is still byte for byte what it was.
    EXPECT_EQ(recordingBytes(), before);
}

TEST_F(SpeechUploadTest, WrongKeyAndDroppedConnectionFail)
{
    ASR wrongKey(
        speech.predictUrl(), QStringLiteral("not-the-key"),
        [] {
            return Json{{"audio_language", "auto"}};
        },
        BackendKind::hosted);
    EXPECT_EQ(failureOf(wrongKey, recordingPath),
              std::make_pair(QStringLiteral("Transcription Error"),
                             QStringLiteral("Invalid API key or unauthorized access.")));

    StandinProcess::Fault f;
    f.path = QStringLiteral("/environments/production/predict");
    f.drop = true;
    standin.setFault(f);
    const auto [title, description] = failureOf(*asr, recordingPath);
    EXPECT_TRUE(title.isEmpty()) << "a transport failure is passed on as it is";
    EXPECT_EQ(description, QStringLiteral("The network connection was lost."))
        << "said as the other failure toasts say it, not in the socket's words";
}

TEST_F(SpeechUploadTest, ARequestThatFailsBeforeAnyReplyIsLoggedWithItsHostPathAndError)
{
    // A speech address without its scheme, one with nothing listening, and a dropped connection.
    QUrl closed = speech.predictUrl();
    closed.setPort(1);
    const QUrl noScheme(speech.predictUrl().authority() + speech.predictUrl().path());
    StandinProcess::Fault f;
    f.path = QStringLiteral("/environments/production/predict");
    f.drop = true;
    standin.setFault(f);
    const std::pair<QUrl, QString> cases[] = {
        {noScheme, QStringLiteral("A server with the specified hostname could not be found.")},
        {closed, QStringLiteral("Could not connect to the server.")},
        {speech.predictUrl(), QStringLiteral("The network connection was lost.")}};
    // Each round gets a fresh log capture and recogniser. It expects exactly one "Speech request
    // to" line, naming the URL's host and path and the same description the caller saw. The API
    // key must appear nowhere in the log.
    for (const auto& [url, told] : cases) {
        LogCapture log;
        ASR recognizer(
            url, SpeechStandin::apiKey(),
            [] {
                return Json{{"audio_language", "auto"}};
            },
            BackendKind::hosted);
        const auto [title, description] = failureOf(recognizer, recordingPath);
        EXPECT_EQ(description, told) << url.toString().toStdString();
        const QStringList failed = log.lines().filter(QStringLiteral("Speech request to"));
        ASSERT_EQ(failed.size(), 1) << url.toString().toStdString() << ": "
                                    << log.lines().join('\n').toStdString();
        EXPECT_TRUE(failed.first().contains(QStringLiteral("host \"%1\"").arg(url.host())))
            << failed.first().toStdString();
        EXPECT_TRUE(failed.first().contains(QStringLiteral("path \"%1\"").arg(url.path())))
            << failed.first().toStdString();
        EXPECT_TRUE(failed.first().contains(description)) << failed.first().toStdString();
        EXPECT_FALSE(log.contains(SpeechStandin::apiKey())) << "the key is never logged";
    }
}

TEST_F(SpeechUploadTest, MissingAudioFailsBeforeAnyTraffic)
{
    // A nullopt path, then a path to a file that does not exist, both fail as Audio File Error.
    // The empty predictions list afterwards shows neither attempt reached the network.
    EXPECT_EQ(failureOf(*asr, std::nullopt),
              std::make_pair(QStringLiteral("Audio File Error"),
                             QStringLiteral("Neither file URL nor raw data provided")));
    EXPECT_EQ(
        failureOf(*asr, dir->filePath(QStringLiteral("missing.opus"))),
        std::make_pair(QStringLiteral("Audio File Error"), QStringLiteral("Failed to read audio file.")));
    EXPECT_TRUE(speech.status()["predictions"].empty());
}

TEST_F(SpeechUploadTest, FrontTimesTheWholeUpload)
{
    // The upload runs through AIPipeline and TranscriptionProcessor rather than the ASR directly.
    // A positive time shows the processor measured the call.
    AIPipeline pipeline(*asr);
    TranscriptionProcessor processor(pipeline, BackendKind::hosted);
    const PipelineResult r = runTask(processor.transcribe(recordingPath));
    EXPECT_EQ(r.text, "Hello from the stand-in.");
    EXPECT_GT(r.time, 0.0);

    // Aggregate order puts the status third, leaving the middle member at its default; a 500 on
    // predict still surfaces as PipelineError through the processor.
    standin.setFault({QStringLiteral("/environments/production/predict"), {}, 500});
    EXPECT_THROW(runTask(processor.transcribe(recordingPath)), PipelineError);
}

TEST_F(SpeechUploadTest, BoundCutsOffAStalledUploadAndTheConnectionIsDropped)
{
    speech.script(Json{{"predict_delay_ms", 20000}});
    // withTimeout measures on this clock, so the test moves time by hand instead of waiting 15
    // real seconds.
    VirtualClock clock;
    AIPipeline pipeline(*asr);
    TranscriptionProcessor processor(pipeline, BackendKind::hosted);
    const QString path = recordingPath;
    BoundedOperation upload = [&processor, path](CancelToken token) {
        return processor.transcribe(path, token);
    };
    auto task = withTimeout(15.0, QStringLiteral("transcribeAudio"), upload, clock);

    ASSERT_TRUE(waitUntil([&] { return speech.status()["predictions"].size() == 1; }));
    // At 14.9 s the bound has not fired. The next 100 ms brings the total to exactly 15 s, after
    // which the task must become ready and throw TimeoutError naming the operation.
    clock.advance(14900);
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock.advance(100);
    ASSERT_TRUE(waitUntil([&] { return task.isReady(); }, 2000));
    try {
        runTask(std::move(task));
        FAIL() << "expected a time-out";
    } catch (const TimeoutError& e) {
        EXPECT_EQ(e.operation(), "transcribeAudio");
    }
    EXPECT_TRUE(waitUntil([&] { return speech.status()["predict_dropped"] == 1; }, 5000))
        << "the stand-in must see the upload's connection go";
}
