// One dictation from the hotkey to the pasted text, and every way it can end otherwise, through the
// real controller, recorder, clients and result stage on the sim platform and the stand-in.
#include "DictationFixture.h"

#include "platform/foundation/Logger.h"

#include <QFileInfo>

using namespace tarrow;
using namespace tarrow::test;

namespace {
// The styled transcript with a trailing space, as typed into the field; the saved transcript has
// no trailing space.
const QString kPasted = QStringLiteral("Hello world. ");
// Pasting borrows the clipboard; after every dictation it must hold this again.
const QString kUserCopy = QStringLiteral("the user's own copy");
} // namespace

TEST_F(DictationTest, HoldSpeakReleasePastesTheTextAndKeepsEverything)
{
    // A 1200 ms hold is a normal dictation; the saved duration below is checked against it.
    hold(Fn, 1200);
    ASSERT_TRUE(settle());

    // The exact order of status changes is asserted, including the second recording step, so
    // reordering status updates breaks this line.
    EXPECT_EQ(statuses.join(' '), "recording initializing recording transcribing completed");
    EXPECT_EQ(field.text.toStdString(), kPasted.toStdString());
    EXPECT_EQ(board.string().value_or("").toStdString(), kUserCopy.toStdString())
        << "the user's clipboard comes back";
    EXPECT_EQ(predictions(), 1);
    EXPECT_EQ(sounds.join(' '), "start end");
    EXPECT_EQ(dictationsCounted, 1);
    EXPECT_EQ(pipeline->mode(), TranscriptionMode::normal);
    EXPECT_EQ(pipeline->previousTranscript(), QStringLiteral("Hello world."));

    // Saving finishes after the paste, so the test pumps until the row appears.
    ASSERT_TRUE(pump([&] { return saved().size() == 1; }));
    const TranscriptItem item = saved().front();
    EXPECT_EQ(item.text.toStdString(), "Hello world.");
    ASSERT_TRUE(item.audioURL);
    const QFileInfo audio(item.audioURL->toLocalFile());
    EXPECT_TRUE(audio.isFile() && audio.size() > 0) << "the transcript keeps its recording";
    EXPECT_TRUE(audio.fileName().startsWith("recording_") && audio.fileName().endsWith(".opus"));
    // 1200 ms held gives 1.2 s, within 0.05.
    EXPECT_NEAR(item.recordingDuration.value_or(0), 1.2, 0.05);

    ASSERT_TRUE(pump([&] { return standin.rows("transcript_logs").size() == 1; }));
    const Json row = standin.rows("transcript_logs")[0];
    EXPECT_EQ(row["app_name"], "TextEdit");
    // Privacy mode is on unless a test turns it off, so the recognised text is replaced by a
    // marker.
    EXPECT_EQ(row["asr_text"], "N/A (Privacy Mode)") << "privacy mode is the default";
    // In privacy mode the window title is either absent or null.
    EXPECT_FALSE(row.contains("window_title") && !row["window_title"].is_null());

    bool success = false;
    for (const auto& e : analytics.events())
        if (e.name == "dictation_completed" && e.properties["status"] == "success") success = true;
    EXPECT_TRUE(success);
    EXPECT_TRUE(toastTitles().isEmpty()) << toastTitles().join(", ").toStdString();
    // Checks every captured log line, not just the pipeline's.
    EXPECT_FALSE(log.contains(QStringLiteral("Hello world"))) << "no dictated text in a log line";
}

TEST_F(DictationTest, PrivacyOffLogsTheTextsAndTheWindow)
{
    // With privacy off, both texts and the window title are logged.
    preferences->update([](Preferences& p) { p.privacyMode = false; });
    hold(Fn, 800);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(pump([&] { return standin.rows("transcript_logs").size() == 1; }));
    const Json row = standin.rows("transcript_logs")[0];
    EXPECT_EQ(row["asr_text"], "Hello world.");
    EXPECT_EQ(row["llm_text"], "Hello world.");
    EXPECT_EQ(row["window_title"], "Notes");
}

TEST_F(DictationTest, QuickTapIsCancelledWithoutRequestOrUndo)
{
    // A 200 ms hold is a tap; the 400 ms that follow pass with no second press.
    hold(Fn, 200);
    speak(400); // the quick-tap time runs out
    ASSERT_TRUE(settle());
    EXPECT_EQ(predictions(), 0);
    EXPECT_TRUE(field.text.isEmpty());
    EXPECT_TRUE(toastTitles().isEmpty()) << toastTitles().join(", ").toStdString();
    // The cancelled recording is kept so undoCancel can process it later, yet nothing is saved as
    // a transcript.
    ASSERT_TRUE(pipeline->lastCancelledRecording()) << "still kept for undo";
    EXPECT_TRUE(saved().empty());
}

TEST_F(DictationTest, TapThenPressIsHandsFreeUntilTheNextPress)
{
    hold(Fn, 200);
    speak(200);
    // The press comes 200 ms after the first release, inside the 0.6 s window, which switches to
    // hands-free.
    hold(Fn, 300); // the second press within 0.6 s
    speak(600);
    EXPECT_EQ(pipeline->mode(), TranscriptionMode::handsFree);
    EXPECT_EQ(pipeline->status(), TranscriptionStatus::Kind::recording) << "the release did not stop it";
    EXPECT_EQ(predictions(), 0);

    // In hands-free mode the next press, not a release, ends the recording and brings the mode
    // back to normal.
    hold(Fn, 100); // the next press ends it
    ASSERT_TRUE(settle());
    EXPECT_EQ(field.text.toStdString(), kPasted.toStdString());
    EXPECT_EQ(pipeline->mode(), TranscriptionMode::normal);
}

TEST_F(DictationTest, EscapeWhileRecordingIsSwallowedAndOffersUndo)
{
    press(Fn);
    speak(900);
    // Clearing the history before Escape means delivered() below holds only what followed.
    keys->clearHistory();
    // press returning true means the key was consumed before reaching the application.
    EXPECT_TRUE(keys->press(Esc)) << "Escape never reaches the application";
    keys->release(Esc);
    ASSERT_TRUE(settle());
    // Fn is released only after the cancel, so this release is a stop with nothing recording.
    keys->release(Fn);
    speak(100);
    ASSERT_TRUE(settle());
    for (const KeyEvent& e : keys->delivered())
        EXPECT_FALSE(e.keyCode == Esc && e.type == KeyEventType::KeyDown);

    EXPECT_EQ(predictions(), 0);
    EXPECT_TRUE(field.text.isEmpty());
    // The release of the cancelled hold is no stop: nothing failed, nothing was kept as a failure.
    EXPECT_FALSE(toastTitled("Error Recording"));
    EXPECT_TRUE(saved().empty());
    const auto undo = toastTitled("Recording cancelled");
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->description, "Not on accident? Tap to undo.");
    EXPECT_EQ(undo->kind, ToastKind::warning);
    EXPECT_EQ(undo->seconds, 5.0);

    // The undo processes the kept recording as a normal dictation, paste and clipboard restore
    // included.
    pipeline->undoCancel();
    ASSERT_TRUE(pump([&] { return toastTitled("Recording processed").has_value(); }, 100, 2000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(field.text.toStdString(), kPasted.toStdString());
    EXPECT_EQ(board.string().value_or("").toStdString(), kUserCopy.toStdString());

    // The kept recording was used by the first undo, so a second one finds nothing.
    pipeline->undoCancel();
    QCoreApplication::processEvents();
    EXPECT_TRUE(toastTitled("No recording to undo")) << "an undo is used up";
}

// A stop with nothing recording (the key's release after a cancel, a second stop) processes
// nothing and reports nothing.
TEST_F(DictationTest, StopWithoutARecordingDoesNothing)
{
    // A stop before any recording has started.
    pipeline->stopRecording();
    // The predicate never holds, so the result is ignored; the call only lets queued work run.
    pump([] { return false; }, 100, 5);
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(shown.empty());
    hold(Fn, 900);
    ASSERT_TRUE(settle());
    const size_t toasts = shown.size();
    const QStringList before = statuses;
    // A second stop after a finished dictation must neither restart processing nor add status,
    // toast, saved row or request.
    pipeline->stopRecording();
    QCoreApplication::processEvents();
    EXPECT_FALSE(pump([&] { return pipeline->isProcessing(); }, 10, 20));
    EXPECT_EQ(statuses, before);
    EXPECT_EQ(shown.size(), toasts);
    EXPECT_EQ(saved().size(), 1u);
    EXPECT_EQ(predictions(), 1);
}

TEST_F(DictationTest, LongRecordingIsWarnedAt450sAndStoppedAt480s)
{
    // The press is at 0 and the 1 s of speech moves the clock, so after the next advance 449 s
    // have passed.
    press(Fn);
    speak(1000);
    clock.advance(448'000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(toastTitled("Recording Timeout Warning"));
    // This reaches 451 s, past the 450 s warning.
    clock.advance(2'000);
    QCoreApplication::processEvents();
    const auto warning = toastTitled("Recording Timeout Warning");
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->description, "Recording will automatically stop in 30 seconds");
    EXPECT_EQ(pipeline->status(), TranscriptionStatus::Kind::recording);

    clock.advance(28'000); // 479 s since the press
    QCoreApplication::processEvents();
    EXPECT_FALSE(toastTitled("Recording Timeout"));
    // This reaches 480 s, the automatic stop.
    clock.advance(1'000);
    QCoreApplication::processEvents();
    const auto stopped = toastTitled("Recording Timeout");
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->description, "Recording automatically stopped after 8 minutes");
    // The automatic stop is reported as a success, not an error.
    EXPECT_EQ(stopped->kind, ToastKind::success);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(sounds.contains("limit"));
    EXPECT_EQ(field.text.toStdString(), kPasted.toStdString()) << "stopped exactly as on a release";
    // The key is still held; releasing it now comes after the automatic stop.
    keys->release(Fn);
}

TEST_F(DictationTest, CommandKeySendsTheTranscriptToTheAssistantWithoutWakePhrase)
{
    // The assistant refuses when this switch is off, as the assistant tests show.
    preferences->update([](Preferences& p) { p.ocrEnabled = true; }); // the assistant switch
    // The right Command key sends the transcript to the assistant instead of styling it.
    hold(RCmd, 1000);
    ASSERT_TRUE(settle());
    ASSERT_EQ(requestCount("/llm/autopilot"), 1);
    EXPECT_EQ(lastBody("/llm/autopilot")["transcript"], "Hello world.");
    EXPECT_EQ(requestCount("/llm/normal"), 0);
    // The assistant's reply is pasted with the same trailing space as a normal dictation.
    EXPECT_EQ(field.text.toStdString(), "[autopilot] Hello world. ");
    EXPECT_EQ(pipeline->mode(), TranscriptionMode::normal);
}

// Offline there is no assistant: the backend refuses the command with its reason, which the toast
// shows; nothing is pasted, never the command echoed back.
namespace {
// The services are the program's own offline backend.
class EmbeddedDictationTest : public DictationTest
{
protected:
    // Set in the constructor, so the flag is already in place when SetUp runs.
    EmbeddedDictationTest() { embeddedBackend = true; }
};
} // namespace

// The offline backend has no assistant and says why once: nothing is pasted and its reason shows.
TEST_F(EmbeddedDictationTest, AnAssistantTheBackendDoesNotHavePastesNothingAndSaysWhy)
{
    preferences->update([](Preferences& p) { p.ocrEnabled = true; });
    // Offline the assistant endpoint answers 501 with a reason.
    StandinProcess::Fault refused = fault(QStringLiteral("/llm/autopilot"), "POST", 501);
    refused.body = Json{{"error", "Tarrow Assistant needs the hosted service."}};
    standin.setFault(refused);
    hold(RCmd, 1000);
    ASSERT_TRUE(settle());
    // One request only: the embedded refusal is not retried.
    EXPECT_EQ(requestCount("/llm/autopilot"), 1);
    EXPECT_TRUE(field.text.isEmpty()) << field.text.toStdString();
    // Nothing was pasted, so the clipboard was either never borrowed or was given back.
    EXPECT_EQ(board.string().value_or("").toStdString(), kUserCopy.toStdString());
    const auto toast = toastTitled(QStringLiteral("Tarrow Assistant unavailable"));
    ASSERT_TRUE(toast) << toastTitles().join(", ").toStdString();
    EXPECT_EQ(toast->description, "Tarrow Assistant needs the hosted service.");
    EXPECT_EQ(toast->kind, ToastKind::error);
}

TEST_F(DictationTest, NoSpeechPastesNothingAndShowsNoToast)
{
    // Each of these transcripts counts as no speech, the empty string included.
    for (const char* junk : {"you", "*silence*", ""}) {
        SCOPED_TRACE(junk);
        // Each run scripts a single segment holding only the junk text.
        speech->script(Json{{"segments", Json::array({Json{{"text", junk}}})}});
        shown.clear();
        hold(Fn, 600);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(field.text.isEmpty());
        EXPECT_TRUE(toastTitles().isEmpty()) << toastTitles().join(", ").toStdString();
        EXPECT_EQ(board.string().value_or("").toStdString(), kUserCopy.toStdString());
        // No speech means no styling request.
        EXPECT_EQ(requestCount("/llm/normal"), 0);
    }
}

TEST_F(DictationTest, FastTranscriptionUsesTheStreamedTextWithoutUpload)
{
    preferences->update([](Preferences& p) { p.fastTranscriptionEnabled = true; });
    // The upload would answer "unused", so pasting "Hello world." proves the streamed final was
    // used.
    speech->script(Json{{"segments", Json::array({Json{{"text", "unused"}}})},
                        {"stream", Json{{"finals", Json::array({"Hello world."})}}}});
    hold(Fn, 1000);
    ASSERT_TRUE(settle());
    // Zero predictions: the recording was never uploaded.
    EXPECT_EQ(predictions(), 0);
    EXPECT_EQ(field.text.toStdString(), kPasted.toStdString());
}

// With fast transcription on, the stream's end decides whether the recording is uploaded. Offline
// the stream and the upload are one recogniser: a flush answered with nothing is the verdict, as
// when nothing was said (the upload of the same sounds pasted stray words). A stream that breaks or
// leaves its flush unanswered is uploaded on either backend, and so is a configured service's
// empty answer.
namespace {
class StreamVerdictTest : public DictationTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The parameter chooses the backend: true is embedded, false is configured.
    StreamVerdictTest() { embeddedBackend = GetParam(); }
};
} // namespace

TEST_P(StreamVerdictTest, AnEmptyStreamedAnswerIsFinalOnlyOffline)
{
    const bool offline = GetParam();
    struct Case
    {
        const char* name;
        Json stream;
        bool uploads;
    };
    const Case cases[] = {
        {"flush answered with nothing", Json{{"finals", Json::array({""})}}, !offline},
        {"stream broken", Json{{"mode", "early_close"}}, true},
        {"flush left unanswered", Json{{"mode", "ignore_flush"}}, true},
    };
    preferences->update([](Preferences& p) { p.fastTranscriptionEnabled = true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        speech->script(
            Json{{"segments", Json::array({Json{{"text", "Hello world."}}})}, {"stream", c.stream}});
        // Toasts and field are reset for each case, while predictions and styling calls are
        // counted as deltas from before.
        shown.clear();
        field.text.clear();
        const int before = predictions();
        const int styled = requestCount("/llm/normal");

        hold(Fn, 1000);
        // Only the finals case answers the flush; the other two modes break or ignore the stream.
        if (c.stream.contains("finals")) {
            // The answer comes in real time: no virtual time passes until the dictation has ended,
            // so the flush's 5 s wait cannot run out first on a busy machine.
            ASSERT_TRUE(pump(
                [this] {
                    return pipeline->status() == TranscriptionStatus::Kind::completed &&
                           !pipeline->isProcessing();
                },
                0, 6000));
        }
        ASSERT_TRUE(settle());
        // The upload shows up as exactly one extra prediction, or none when the stream's verdict
        // was final.
        EXPECT_EQ(predictions() - before, c.uploads ? 1 : 0);
        EXPECT_EQ(field.text.toStdString(), c.uploads ? kPasted.toStdString() : "");
        EXPECT_EQ(board.string().value_or("").toStdString(), kUserCopy.toStdString());
        if (!c.uploads) {
            // What a dictation where nothing was said gives: no toast, nothing styled.
            EXPECT_TRUE(toastTitles().isEmpty()) << toastTitles().join(", ").toStdString();
            EXPECT_EQ(requestCount("/llm/normal"), styled);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StreamVerdictTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the instances after the backend, so failures read Configured
                             // or Embedded.
                             return info.param ? "Embedded" : "Configured";
                         });

// Every failure of the stand-in: nothing is pasted, the failure's own toast shows, the clipboard
// stays the user's, and the recording is kept as an "ERROR_TRANSCRIBING" transcript.
TEST_F(DictationTest, EachServiceFaultKeepsTheRecordingForAnotherTry)
{
    // The upload endpoint that most cases break.
    const QString predict = QStringLiteral("/environments/production/predict");
    struct Case
    {
        const char* name;
        std::function<void()> inject;
        QString title;
        // An empty description is not compared.
        QString description; // empty: not checked
        // An empty string matches any failure, so only the log prefix is checked.
        QString logged;      // the kind of failure the log names
    };
    const Case cases[] = {
        {"500", [&] { standin.setFault(fault(predict, "POST", 500)); },
         "Transcription Error (Your Recording is Saved)",
         "Try again or switch microphone inputs if possible.",
         "PipelineError(title: \"Transcription Error (Your Recording is Saved)\")"},
        {"401", [&] { standin.setFault(fault(predict, "POST", 401)); }, "Transcription Error",
         "Invalid API key or unauthorized access.", "PipelineError(title: \"Transcription Error\")"},
        {"timeout",
         [&] {
             // A 20 s delay outlasts the transcribeAudio limit, so the failure is a TimeoutError.
             speech->script(Json{{"predict_delay_ms", 20000}});
         },
         "Transcription Error", "The operation couldn’t be completed. (TarrowMac.TimeoutError error 1.)",
         "TimeoutError(operation: \"transcribeAudio\")"},
        {"dropped connection",
         [&] {
             StandinProcess::Fault f = fault(predict, "POST");
             f.drop = true;
             standin.setFault(f);
         },
         "Transcription Error", "", ""},
        {"malformed reply",
         [&] {
             // The reply bytes cannot be parsed as a valid answer.
             speech->script(Json{{"raw_hex", "c1c1"}});
         },
         "Transcription Error", "", ""},
        {"stream failure",
         [&] {
             // The stream breaks, and the upload it falls back to fails as well.
             preferences->update([](Preferences& p) { p.fastTranscriptionEnabled = true; });
             speech->script(Json{{"stream", Json{{"mode", "early_close"}}}});
             // Both the stream and the fallback upload fail, so the result is still a pipeline
             // error.
             standin.setFault(fault(predict, "POST", 503));
         },
         "Transcription Error (Your Recording is Saved)", "", "PipelineError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a clean state: faults cleared, the styler and the speech segments
        // rescripted, and fast transcription off again because the stream case turns it on.
        standin.clearFaults();
        scriptStyler();
        speech->script(Json{{"segments", Json::array({Json{{"text", "Hello world."}}})}});
        preferences->update([](Preferences& p) { p.fastTranscriptionEnabled = false; });
        c.inject();
        shown.clear();
        field.text.clear();
        const size_t before = saved().size();
        // Built inside the loop so it captures only this case's lines.
        LogCapture logs;

        hold(Fn, 700);
        ASSERT_TRUE(settle());
        // Why it failed stays in the log after the toast has gone.
        EXPECT_TRUE(logs.contains(QStringLiteral("[Pipeline] The dictation failed: ") + c.logged))
            << logs.lines().join('\n').toStdString();
        EXPECT_TRUE(field.text.isEmpty());
        // Even on failure, the user's clipboard is given back.
        EXPECT_EQ(board.string().value_or("").toStdString(), kUserCopy.toStdString());
        const auto toast = toastTitled(c.title);
        ASSERT_TRUE(toast) << toastTitles().join(", ").toStdString();
        EXPECT_EQ(toast->kind, ToastKind::error);
        if (!c.description.isEmpty()) {
            EXPECT_EQ(toast->description, c.description);
        }

        // The failed dictation adds exactly one saved row.
        ASSERT_TRUE(pump([&] { return saved().size() == before + 1; }));
        const TranscriptItem kept = saved().front();
        EXPECT_EQ(kept.text, "ERROR_TRANSCRIBING");
        ASSERT_TRUE(kept.audioURL);
        EXPECT_GT(QFileInfo(kept.audioURL->toLocalFile()).size(), 0);
        // 700 ms held gives about 0.7 s, within 0.1.
        EXPECT_NEAR(kept.recordingDuration.value_or(0), 0.7, 0.1) << "the file's own playing time";

        bool failure = false;
        for (const auto& e : analytics.events())
            if (e.name == "dictation_completed" && e.properties["status"] == "failure") failure = true;
        EXPECT_TRUE(failure);
    }
}

TEST_F(DictationTest, CaptureThatCannotStartIsReportedAndLeavesNoFile)
{
    // A microphone name is set so the naming toast could appear if a start succeeded.
    activeInput = QStringLiteral("studio microphone");
    // The capture fails to start, so the pipeline must leave initializing and report the failure.
    sim.setFailStart(mic, true);
    hold(Fn, 600);
    ASSERT_TRUE(settle());
    const auto toast = toastTitled("Error Recording");
    ASSERT_TRUE(toast) << toastTitles().join(", ").toStdString();
    EXPECT_EQ(toastTitles().count("Error Recording"), 1) << "reported once";
    EXPECT_NE(pipeline->status(), TranscriptionStatus::Kind::initializing);
    EXPECT_EQ(predictions(), 0);
    EXPECT_TRUE(saved().empty()) << "no empty ERROR_TRANSCRIBING row";
    // No recording file is left in the app's recordings folder.
    EXPECT_TRUE(QDir(recordingsDirOf(dir.filePath("app"))).entryList(QDir::Files).isEmpty());

    sim.setFailStart(mic, false);
    shown.clear();
    hold(Fn, 800);
    ASSERT_TRUE(settle());
    EXPECT_EQ(field.text.toStdString(), kPasted.toStdString()) << "the next dictation works";
    // The failed attempt used up the first start, so this successful start shows no microphone
    // toast.
    EXPECT_FALSE(toastTitled("Current Microphone"))
        << "only the first start after launch names the microphone";
}

TEST_F(DictationTest, FirstStartNamesTheMicrophoneOnce)
{
    // The double space and the lower case are normalised to "Studio Microphone" in the toast.
    activeInput = QStringLiteral("studio  microphone");
    hold(Fn, 800);
    ASSERT_TRUE(settle());
    const auto toast = toastTitled("Current Microphone");
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->description, QStringLiteral("Studio Microphone"));
    shown.clear();
    hold(Fn, 800);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(toastTitled("Current Microphone"));
}

TEST_F(DictationTest, DeprecatedVersionRefusesButNeverLeavesTheMicrophoneOpen)
{
    bool deprecated = false;
    // The check is read again at the stop, so a change made during recording takes effect there.
    pipeline->setCheckCanRecord([&] { return !deprecated; });
    press(Fn);
    speak(600);
    ASSERT_TRUE(recorder->isRecording());
    // Flipped after capture began, so the stop has to refuse and still close the microphone.
    deprecated = true; // marked while the user speaks
    keys->release(Fn);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(recorder->isRecording()) << "the stop stops the capture";
    EXPECT_EQ(predictions(), 0);
    EXPECT_TRUE(field.text.isEmpty());
}
