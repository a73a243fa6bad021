// Transcribing a saved recording again against the stand-in's speech service: the saved text is
// replaced in the list and on disk, failures change nothing, and a cleared fault lets it succeed.
#include "MiddlewareFixture.h"
#include "SpeechStandin.h"
#include "account/InteractionLogger.h"
#include "audio/processing/OpusRecorder.h"
#include "desktop/PasteCoordinator.h"
#include "pipeline/AIPipeline.h"
#include "pipeline/ASR.h"
#include "pipeline/DefaultProcessor.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "pipeline/PipelineError.h"
#include "pipeline/ResultManager.h"
#include "pipeline/Retranscription.h"
#include "pipeline/SavedTranscript.h"
#include "pipeline/TranscriptionProcessor.h"
#include "platform/foundation/Errors.h"
#include "platform/foundation/ProductAddresses.h"
#include "platform/input/sim/SimKeySynthesizer.h"
#include "platform/input/sim/SimKeyboardLayout.h"
#include "platform/pasteboard/sim/SimPasteboard.h"
#include "preferences/LanguageConversionManager.h"
#include "preferences/PersonalizationPreferences.h"
#include "support/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <cmath>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// The file name of the saved transcript on disk is this id plus ".json".
const QString kId = QStringLiteral("0B8A4C1E-2D3F-4A5B-8C6D-7E8F9A0B1C2D");
// The text of a failed transcript; every failure case checks that it is still there afterwards.
const QString kPlaceholder = QStringLiteral("ERROR_TRANSCRIBING");

class RetranscriptionTest : public MiddlewareTest
{
protected:
    // Builds a real ASR, AIPipeline and TranscriptionProcessor chain against the speech service in
    // `speech`, a DefaultProcessor whose styler is scripted, and a ResultManager with its own
    // paste and logging parts, then writes a short recording to retranscribe.
    void SetUp() override
    {
        MiddlewareTest::SetUp();
        folders.transcripts = dir.filePath(QStringLiteral("data/Transcripts"));
        folders.recordings = dir.filePath(QStringLiteral("data/Recordings"));
        QDir().mkpath(folders.recordings);
        // Toasts from the store are collected, so tests can check that none or exactly one
        // appeared.
        store = std::make_unique<LocalTranscriptSaver>(
            folders, clock, [this](const ToastRequest& t) { storeToasts.push_back(t); });
        asr = std::make_unique<ASR>(
            speech.predictUrl(), SpeechStandin::apiKey(),
            [] {
                // Every request asks for the audio language to be detected automatically.
                return Json{{"audio_language", "auto"}};
            },
            BackendKind::hosted);
        aiPipeline = std::make_unique<AIPipeline>(*asr);
        processor = std::make_unique<TranscriptionProcessor>(*aiPipeline, BackendKind::hosted);
        // Records each prepared input and returns styledReply, which tests change to decide what
        // the styler answers.
        DefaultProcessor::Styler styler = [this](QString prepared, bool,
                                                 CancelToken) -> QCoro::Task<QString> {
            styledInputs << prepared;
            co_return styledReply;
        };
        defaultProcessor =
            std::make_unique<DefaultProcessor>(*preferences, terms, *session, *errorLogger, clock, styler);
        // The dictation's result stage; nothing is pasted through it here.
        layout = std::make_unique<KeyboardLayoutDetector>(keyboard);
        paste = std::make_unique<PasteCoordinator>(board, keys, *layout, clock);
        personalization = std::make_unique<PersonalizationPreferences>(*files);
        languages =
            std::make_unique<LanguageConversionManager>(QStringLiteral(":/tarrow/american_spellings.json"));
        interactionLogger = std::make_unique<InteractionLogger>(*backend, clock);
        // Both glossary sources are empty, so no dictionary replacement takes part in these tests.
        results = std::make_unique<ResultManager>(ResultManager::Dependencies{
            *preferences, *personalization, *languages, *session, *paste, *interactionLogger, analytics,
            *store, clock, [] { return std::vector<GlossaryItem>{}; },
            [] { return QMap<QString, QString>{}; }, ProductAddresses::current().websiteRoot});
        audio = makeRecording(QDir(folders.recordings).filePath(QStringLiteral("recording_failed.opus")));
        ASSERT_FALSE(audio.isEmpty());
    }

    // Writes a 440 Hz sine at amplitude 0.3, 48 kHz mono, in 480-sample buffers: 0.5 s gives 24000
    // samples in 50 buffers, and 4.25 s gives 425. Returns the path, or an empty string when the
    // start or the stop fails.
    static QString makeRecording(const QString& path, double seconds = 0.5)
    {
        OpusRecorder recorder(nullptr);
        if (!recorder.startRecording(path)) return {};
        for (int start = 0; start < int(seconds * 48000); start += 480) {
            AudioBuffer b;
            b.format = {48000, 1};
            for (int i = 0; i < 480; ++i)
                b.samples.push_back(float(0.3 * std::sin(2 * M_PI * 440 * (start + i) / 48000.0)));
            recorder.append(std::move(b));
        }
        return recorder.stopRecording().success ? path : QString();
    }

    // Saves a failed transcript under kId with a fixed UTC date and the given duration, optionally
    // without audio, then gives the event loop five turns before reading the store's copy back.
    TranscriptItem saveFailed(bool withAudio = true, double seconds = 4.25)
    {
        TranscriptItem item{kId, kPlaceholder,
                            withAudio ? std::optional<QUrl>(QUrl::fromLocalFile(audio)) : std::nullopt,
                            QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), seconds};
        runTask(store->saveTranscript(SavedTranscript::from(item), item));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return store->transcripts().front();
    }

    // Each call wires the same processor, default processor, result stage, store and clock; the
    // second argument is left empty.
    QCoro::Task<> retranscribe(TranscriptItem item)
    {
        return retranscribeSavedTranscript({*processor, *defaultProcessor, *results, *store, clock},
                                           std::nullopt, item);
    }
    void runRetranscribe(const TranscriptItem& item) { runTimed(retranscribe(item), 5); }

    // Polls in steps of stepMs until the task is ready, then lets runTask return its value or
    // rethrow its exception, which the tests that expect a throw rely on.
    template <typename T> void runTimed(QCoro::Task<T> task, qint64 stepMs)
    {
        EXPECT_TRUE(pump([&] { return task.isReady(); }, stepMs, 20000));
        runTask(std::move(task));
    }

    // A missing transcript file gives a null Json, which the deleted-transcript test relies on;
    // the parse is asked not to throw.
    Json fileOnDisk() const
    {
        QFile f(QDir(folders.transcripts).filePath(kId + QStringLiteral(".json")));
        if (!f.open(QIODevice::ReadOnly)) return Json();
        return Json::parse(f.readAll().toStdString(), nullptr, false);
    }

    SpeechStandin speech{standin};
    LocalTranscriptSaver::Folders folders;
    std::unique_ptr<LocalTranscriptSaver> store;
    std::unique_ptr<ASR> asr;
    std::unique_ptr<AIPipeline> aiPipeline;
    std::unique_ptr<TranscriptionProcessor> processor;
    std::unique_ptr<DefaultProcessor> defaultProcessor;
    SimPasteboard board;
    SimKeySynthesizer keys;
    SimKeyboardLayout keyboard;
    std::unique_ptr<KeyboardLayoutDetector> layout;
    std::unique_ptr<PasteCoordinator> paste;
    std::unique_ptr<PersonalizationPreferences> personalization;
    std::unique_ptr<LanguageConversionManager> languages;
    std::unique_ptr<InteractionLogger> interactionLogger;
    std::unique_ptr<ResultManager> results;
    std::vector<ToastRequest> storeToasts;
    QStringList styledInputs;
    // The default styled reply, which the success checks expect to find in the list and on disk.
    QString styledReply = QStringLiteral("Hello from the stand-in, styled.");
    QString audio;
};

} // namespace

TEST_F(RetranscriptionTest, ReplacesTheSavedTextInTheListAndOnDiskKeepingTheRest)
{
    const TranscriptItem saved = saveFailed();
    runRetranscribe(saved);

    ASSERT_EQ(store->transcripts().size(), 1u);
    const TranscriptItem& now = store->transcripts().front();
    EXPECT_EQ(now.text, "Hello from the stand-in, styled.");
    EXPECT_EQ(now.id, saved.id);
    EXPECT_EQ(now.audioURL, saved.audioURL);
    EXPECT_EQ(now.date, saved.date);
    EXPECT_EQ(now.recordingDuration, saved.recordingDuration);
    const Json file = fileOnDisk();
    EXPECT_EQ(file["text"], "Hello from the stand-in, styled.");
    EXPECT_EQ(file["recordingDuration"], 4.25);
    // The recognised text went through the ordinary styling path.
    ASSERT_EQ(styledInputs.size(), 1);
    // The styler receives the recognised text at the end of its prepared input; what comes before
    // it is not checked.
    EXPECT_TRUE(styledInputs[0].endsWith(QStringLiteral("Hello from the stand-in.")))
        << styledInputs[0].toStdString();
    // One prediction and no store toast: the retranscription ran once and saved without complaint.
    EXPECT_EQ(speech.status()["predictions"].size(), 1u);
    EXPECT_TRUE(storeToasts.empty());
}

TEST_F(RetranscriptionTest, AFaultChangesNothingAndSucceedsOnceCleared)
{
    const TranscriptItem saved = saveFailed();
    const Json before = fileOnDisk();
    struct Case
    {
        const char* name;
        int status;
        bool malformed, drop;
    } cases[] = {{"500", 500, false, false},
                 {"401", 401, false, false},
                 {"malformed", 0, true, false},
                 {"dropped", 0, false, true}};
    // Each fault makes the retranscription throw and leaves the list and the file on disk
    // unchanged; it is cleared before the next case, and the styler is never reached.
    for (const auto& c : cases) {
        StandinProcess::Fault f;
        f.path = QStringLiteral("/environments/production/predict");
        f.status = c.status;
        f.malformed = c.malformed;
        f.drop = c.drop;
        standin.setFault(f);
        EXPECT_ANY_THROW(runRetranscribe(saved)) << c.name;
        EXPECT_EQ(store->transcripts().front().text, kPlaceholder) << c.name;
        EXPECT_EQ(fileOnDisk(), before) << c.name;
        standin.clearFaults();
    }
    EXPECT_TRUE(styledInputs.isEmpty());
    // Once the faults are cleared, the same saved transcript retranscribes normally.
    runRetranscribe(saved);
    EXPECT_EQ(store->transcripts().front().text, "Hello from the stand-in, styled.");
}

// A configured service gets 15 s from the upload's start, whatever the recording's length; the
// embedded backend, recognising on this machine, also twice the recording's length.
TEST_F(RetranscriptionTest, AStalledUploadTimesOutAtItsBoundAndChangesNothing)
{
    // The embedded bound is 15000 ms plus twice the 4.25 s recording, so 15000 + 8500 = 23500 ms;
    // the hosted bound stays 15000 ms at 0.7, 3.0 and 10.0 s.
    const struct
    {
        BackendKind backend;
        double seconds;
        qint64 boundMs;
    } cases[] = {{BackendKind::hosted, 0.7, 15000},
                 {BackendKind::hosted, 3.0, 15000},
                 {BackendKind::hosted, 10.0, 15000},
                 {BackendKind::embedded, 4.25, 23500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.backend == BackendKind::hosted ? "hosted " : "embedded ") << c.seconds << " s");
        // The processor is rebuilt for each case's backend, and the recording is rewritten at the
        // case's length on the same path.
        processor = std::make_unique<TranscriptionProcessor>(*aiPipeline, c.backend);
        audio = makeRecording(QDir(folders.recordings).filePath(QStringLiteral("recording_failed.opus")),
                              c.seconds);
        ASSERT_FALSE(audio.isEmpty());
        const TranscriptItem saved = saveFailed(true, c.seconds);
        // The answer is delayed far past every bound, so only the time-out can end the task.
        speech.script(Json{{"predict_delay_ms", 60000}});
        const int before = int(speech.status()["predictions"].size());
        auto task = retranscribe(saved);
        // The clock is moved only after the request has arrived, since the bound counts from the
        // upload's start.
        ASSERT_TRUE(
            waitUntil([&] { return int(speech.status()["predictions"].size()) == before + 1; }, 30000));
        // 100 ms short of the bound the task must still be running; the last 100 ms must end it
        // with a TimeoutError for transcribeAudio.
        clock.advance(c.boundMs - 100);
        QCoreApplication::processEvents();
        EXPECT_FALSE(task.isReady()) << "ended before its bound";
        clock.advance(100);
        ASSERT_TRUE(waitUntil([&] { return task.isReady(); }, 30000)) << "still waiting at its bound";
        try {
            runTask(std::move(task));
            ADD_FAILURE() << "expected a time-out";
        } catch (const TimeoutError& e) {
            EXPECT_EQ(e.operation(), "transcribeAudio");
        }
        EXPECT_EQ(store->transcripts().front().text, kPlaceholder);
    }
}

TEST_F(RetranscriptionTest, WithoutARecordingNothingHappens)
{
    // Without a recording, the saved text, the file on disk and the prediction count all stay
    // unchanged, and no error is raised.
    const TranscriptItem saved = saveFailed(false);
    const Json before = fileOnDisk();
    runRetranscribe(saved);
    EXPECT_EQ(store->transcripts().front().text, kPlaceholder);
    EXPECT_EQ(fileOnDisk(), before);
    EXPECT_TRUE(speech.status()["predictions"].empty());
}

TEST_F(RetranscriptionTest, ATranscriptDeletedMeanwhileIsNotRecreated)
{
    const TranscriptItem saved = saveFailed();
    // The answer waits until the transcript is gone, however slow the machine.
    speech.script(Json{{"predict_delay_ms", 60000}, {"predict_hold", true}});
    auto task = retranscribe(saved);
    ASSERT_TRUE(waitUntil([&] { return speech.status()["predictions"].size() == 1; }, 30000));
    store->deleteTranscript(kId);
    speech.script(Json::object());
    runTimed(std::move(task), 5);
    // The list is empty and no file exists, so the late result did not recreate the deleted
    // transcript.
    EXPECT_TRUE(store->transcripts().empty());
    EXPECT_TRUE(fileOnDisk().is_null());
    // The toast is handed to the main thread's queue as the update gives up, so it may arrive after
    // the task has ended.
    ASSERT_TRUE(waitUntil([&] { return !storeToasts.empty(); }, 30000)) << "no toast";
    ASSERT_EQ(storeToasts.size(), 1u);
    EXPECT_EQ(storeToasts[0].title, "Transcript Saving Error");
}

// What a dictation would never save is not saved here either: an empty or junk answer and a styled
// text that cleans up to nothing leave the failure mark in place; the rest is cleaned up as the
// result stage does.
TEST_F(RetranscriptionTest, EmptyOrJunkAnswersKeepTheSavedTextAndTheRestIsCleanedUp)
{
    const TranscriptItem saved = saveFailed();
    const Json before = fileOnDisk();
    // "you" in either case, an empty segment list and "*music*" each raise No Audio Detected
    // before the styler is called.
    for (const char* answer : {"you", "You", "", "*music*"}) {
        SCOPED_TRACE(answer);
        // An empty answer is scripted as no segments at all, not as a segment with empty text.
        speech.script(Json{{"segments", *answer ? Json::array({Json{{"text", answer}}}) : Json::array()}});
        try {
            runRetranscribe(saved);
            ADD_FAILURE() << "expected No Audio Detected";
        } catch (const PipelineError& e) {
            EXPECT_EQ(e.title(), "No Audio Detected");
        }
        EXPECT_EQ(store->transcripts().front().text, kPlaceholder);
        EXPECT_EQ(fileOnDisk(), before);
    }
    EXPECT_TRUE(styledInputs.isEmpty());

    speech.script(Json{{"segments", Json::array({Json{{"text", "Hello there"}}})}});
    // A styled reply that cleans up to nothing throws and keeps the failure mark.
    styledReply = QStringLiteral(" *laughs* ");
    EXPECT_THROW(runRetranscribe(saved), PipelineError);
    EXPECT_EQ(store->transcripts().front().text, kPlaceholder);

    // Traced: "<output>" is dropped, "*coughs*" is removed, " ,," becomes "," and " ." becomes
    // ".", which gives "Hello there, friend.".
    styledReply = QStringLiteral("<output>Hello *coughs* there ,, friend .");
    runRetranscribe(saved);
    EXPECT_EQ(store->transcripts().front().text, "Hello there, friend.");
    EXPECT_EQ(fileOnDisk()["text"], "Hello there, friend.");
}
