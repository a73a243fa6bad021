// The result stage's paste forms and log rows, and the cancel and undo paths of a dictation in
// processing, on the same sim road as the end-to-end tests.
#include "DictationFixture.h"

#include "account/LogEntry.h"
#include "platform/foundation/ProductAddresses.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

using namespace tarrow;
using namespace tarrow::test;

namespace {
// Builds an AppInfo whose bundle id is "org.example." plus the name, so app("Mail") gets
// "org.example.Mail"; the window title and the extra info are optional and moved in as given.
AppInfo app(const QString& name, std::optional<QString> title = {}, QVariantMap info = {})
{
    AppInfo a;
    a.appName = name;
    a.bundleId = QStringLiteral("org.example.") + name;
    a.windowTitle = std::move(title);
    a.additionalInfo = std::move(info);
    return a;
}
// The expected referral links are built from the current website root rather than a fixed address,
// so these checks follow whatever ProductAddresses::current() returns.
QString root()
{
    return ProductAddresses::current().websiteRoot;
}
} // namespace

// Each case pastes "Hi there." through the result stage and checks which form reaches the field:
// plain text, or the signed text with a referral link on the board as RTF or HTML.
TEST_F(DictationTest, InsertionFormFollowsTheApplicationTheCaretAndTheSignatureSetting)
{
    session->setCurrentUser(ann(true)); // referral code "REF123"
    // before and after are the texts on either side of the caret; app may be absent; form names
    // the result the case expects.
    struct Case
    {
        std::optional<AppInfo> app;
        QString before, after;
        bool signature;
        const char* form; // "plain", "rich", "html"
    };
    // In these rows only Mail with "Dear " and nothing after, Outlook, "Microsoft Outlook" and
    // lower-case "mail" get a signature, and only with the setting on; Mail with "Dear" and
    // "Regards" around the caret stays plain, as do no app and Notion.
    const Case cases[] = {
        {std::nullopt, "", "", true, "plain"},
        {app("Notion"), "", "", true, "plain"},
        {app("Mail"), "Dear", "Regards", true, "plain"},
        {app("Notion"), "zA", "B", true, "plain"},
        {app("TextEdit"), "plain zA", "B", true, "plain"},
        {app("TextEdit"), "plain zA", "\nB", true, "plain"},
        {app("Mail"), "", "", false, "plain"},
        {app("Mail"), "Dear ", "", true, "rich"},
        {app("Outlook"), "", "", true, "rich"},
        {app("Microsoft Outlook"), "", "", true, "html"},
        {app("mail"), "", "", true, "html"},
    };
    for (const Case& c : cases) {
        // Labels any failure in the loop with the case's app name, or "none" when the case has no
        // app.
        SCOPED_TRACE(c.app ? c.app->appName.toStdString() : "none");
        // The signature setting is written before every case, because the cases alternate between
        // on and off.
        preferences->update([&](Preferences& p) { p.referralEmailSignatureEnabled = c.signature; });
        // Clearing the field lets the wait below see this case's paste rather than the previous
        // case's text.
        field.text.clear();
        result->insertFinalText(c.app, QStringLiteral("Hi there."), c.before, c.after);
        ASSERT_TRUE(pump([&] { return !field.text.isEmpty(); }, 10, 200));
        const std::string pasted = field.text.toStdString();
        // Worked example: TextEdit with "plain zA" before and "B" after is spaced, so " Hi there.
        // "; with "\nB" after, or in Notion after "zA", it is "Hi there. ". The trailing space is
        // expected in every plain case.
        if (QLatin1String(c.form) == QLatin1String("plain")) {
            // Right after a word the caret's context asks for a space in front (not in Notion).
            const bool spaced = !c.before.isEmpty() && !c.before.endsWith(' ') && !c.after.startsWith('\n') &&
                                !(c.app && c.app->appName == "Notion");
            EXPECT_EQ(pasted, spaced ? " Hi there. " : "Hi there. ");
        } else {
            // In the signed forms the field gets the text and the signature lines, while the link
            // is looked for only in the board's RTF or HTML.
            EXPECT_EQ(pasted, "Hi there.\n\n--\nSent with Tarrow Rozaz");
            const QString type =
                QLatin1String(c.form) == QLatin1String("rich") ? PasteboardType::rtf : PasteboardType::html;
            const auto body = board.string(type);
            ASSERT_TRUE(body) << c.form;
            EXPECT_TRUE(body->contains(root() + "/?ref=REF123")) << body->toStdString();
        }
        // Waits until the paste has no board restore pending, so the next case starts from a
        // settled board.
        ASSERT_TRUE(pump([&] { return !paste->restorePending(); }, 100, 50));
    }
}

TEST_F(DictationTest, ReferralCodeIsEscapedInTheSignatureLink)
{
    UserModel user = ann(true);
    // Each special character of the code is percent-encoded in the link: the quote as %22, ">" as
    // %3E, "<" as %3C, the space as %20, "=" as %3D and "&" as %26, while letters stay as they
    // are.
    user.referralCode = QStringLiteral("x\"><img src=y>&a=b");
    session->setCurrentUser(user);
    EXPECT_EQ(result->referralLink(), root() + "/?ref=x%22%3E%3Cimg%20src%3Dy%3E%26a%3Db");
    // A second code goes through a real HTML paste: the raw "<b>" must not appear, and the encoded
    // code must be followed directly by a double quote.
    user.referralCode = QStringLiteral("x\"><b>");
    session->setCurrentUser(user);
    preferences->update([](Preferences& p) { p.referralEmailSignatureEnabled = true; });
    result->insertFinalText(app("Gmail Mail Client"), QStringLiteral("Hi."), {}, {});
    ASSERT_TRUE(pump([&] { return !field.text.isEmpty(); }, 10, 200));
    const QString html = board.string(PasteboardType::html).value_or(QString());
    EXPECT_FALSE(html.contains("<b>")) << html.toStdString();
    EXPECT_TRUE(html.contains("ref=x%22%3E%3Cb%3E\"")) << html.toStdString();
}

TEST_F(DictationTest, LogRowsHideTheScreenInPrivacyModeAndSlackTitles)
{
    ResultManager::Outcome outcome;
    outcome.finalText = QStringLiteral("final");
    outcome.transcriptId = QUuid::createUuid();
    outcome.transcription = {QStringLiteral("asr"), 0.5};
    outcome.processor.time = 0.25;
    outcome.processor.llmInput = QStringLiteral("input");
    outcome.totalPipelineTime = 1.0;
    // The info map mixes a url, a contact and an integer count, so the checks below can see which
    // keys are lifted out, which are stringified and which are dropped.
    const QVariantMap info{{"url", "https://mail.example/inbox"}, {"currentContact", "Bob"}, {"count", 3}};

    outcome.app = app("Safari", QStringLiteral("Inbox"), info);
    // With the privacy flag off the row keeps everything: the url moves into its own field, and
    // the count 3 is stored as the string "3".
    LogEntry open = result->makeLogEntry(outcome, 2.0, false);
    EXPECT_EQ(open.asrText, "asr");
    EXPECT_EQ(open.llmText, "final");
    EXPECT_EQ(open.windowTitle, QStringLiteral("Inbox"));
    EXPECT_EQ(open.url, QStringLiteral("https://mail.example/inbox"));
    ASSERT_TRUE(open.additionalInfo);
    EXPECT_EQ(open.additionalInfo->value("count"), "3");
    EXPECT_EQ(open.recordingTime, 2.0);

    // With the privacy flag on, the three texts become the placeholder, the title and url are
    // dropped and the extra info is empty or absent, while the app name and the timings stay.
    LogEntry hidden = result->makeLogEntry(outcome, 2.0, true);
    EXPECT_EQ(hidden.asrText, LogEntry::privacyPlaceholder());
    EXPECT_EQ(hidden.llmText, LogEntry::privacyPlaceholder());
    EXPECT_EQ(hidden.llmInputText, LogEntry::privacyPlaceholder());
    EXPECT_FALSE(hidden.windowTitle);
    EXPECT_FALSE(hidden.url);
    EXPECT_TRUE(!hidden.additionalInfo || hidden.additionalInfo->isEmpty()) << "no messages or contacts";
    EXPECT_EQ(hidden.appName, "Safari");
    EXPECT_EQ(hidden.llmTime, 0.25);

    // A Slack window title is replaced by "__default__" even with the privacy flag off.
    outcome.app = app("Slack", QStringLiteral("#secret-channel"));
    EXPECT_EQ(result->makeLogEntry(outcome, 1.0, false).windowTitle, QStringLiteral("__default__"));
    // Without an app the row says "Unknown" and still gets a non-null id.
    outcome.app.reset();
    const LogEntry unknown = result->makeLogEntry(outcome, 1.0, false);
    EXPECT_EQ(unknown.appName, "Unknown");
    EXPECT_NE(unknown.id, QUuid());
}

TEST_F(DictationTest, CancelWhileTranscribingOffersUndoAndAFailedUndoKeepsThatRecording)
{
    // The scripted answer is held back by its predict delay, which leaves time to cancel while the
    // request is still outstanding.
    speech->script(
        Json{{"segments", Json::array({Json{{"text", "Hello world."}}})}, {"predict_delay_ms", 3000}});
    hold(Fn, 800);
    // Either a prediction has started or the pipeline reports transcribing; either way the cancel
    // below lands during transcription.
    ASSERT_TRUE(pump(
        [&] { return predictions() > 0 || pipeline->status() == TranscriptionStatus::Kind::transcribing; },
        10, 500));
    pipeline->cancelRecording(true);
    ASSERT_TRUE(settle());
    // A cancel while the file is still being finished offers the undo once the file is there.
    ASSERT_TRUE(pump([&] { return toastTitled("Transcription cancelled").has_value(); }, 10, 1000));
    // After the cancel nothing is pasted, no error toast is shown and no history row is saved.
    EXPECT_TRUE(field.text.isEmpty());
    EXPECT_FALSE(toastTitled("Transcription Error")) << "a cancel is no failure";
    EXPECT_TRUE(saved().empty());
    ASSERT_TRUE(pipeline->lastCancelledRecording());
    // Keeps the cancelled file's path so the failed undo can be tied to this very recording.
    const QString undone = *pipeline->lastCancelledRecording()->opusURL;

    // From here the predict endpoint answers 500, so the undo's transcription fails.
    standin.setFault(fault(QStringLiteral("/environments/production/predict"), "POST", 500));
    pipeline->undoCancel();
    // The failed undo is saved as one ERROR_TRANSCRIBING row whose audio is the cancelled
    // recording.
    ASSERT_TRUE(pump([&] { return saved().size() == 1; }, 100, 300));
    EXPECT_EQ(saved().front().text, "ERROR_TRANSCRIBING");
    EXPECT_EQ(saved().front().audioURL->toLocalFile(), undone) << "the recording that failed, no other";
    ASSERT_TRUE(settle());
    EXPECT_TRUE(field.text.isEmpty());
}

// A cancel that comes while the released recording's file is still being finished ends the
// dictation once: one end counted, no late "completed" after the cancel's own, and the undo offered.
TEST_F(DictationTest, CancelWhileTheFileIsFinishedEndsTheDictationOnce)
{
    hold(Fn, 800);
    // Polls in steps of 1 so the transcribing status is seen while the released recording's file
    // is still unfinished.
    ASSERT_TRUE(pump([&] { return pipeline->status() == TranscriptionStatus::Kind::transcribing; }, 1, 2000));
    ASSERT_FALSE(pipeline->recordingResult()) << "the file is still being finished";
    // Clearing the status list leaves only the statuses the cancel itself produces.
    statuses.clear();
    pipeline->cancelRecording(true);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(pump([&] { return toastTitled("Transcription cancelled").has_value(); }, 10, 1000));
    pump([] { return false; }, 100, 5); // room for a late second end
    // Exactly one dictation counted, only "completed" among the statuses and no prediction show
    // that the cancel ended the dictation by itself.
    EXPECT_EQ(dictationsCounted, 1);
    EXPECT_EQ(statuses.join(' ').toStdString(), "completed");
    EXPECT_EQ(predictions(), 0);
    ASSERT_TRUE(pipeline->lastCancelledRecording());
}

// A cancelled recording stays for its undo; once the undo window has passed it is deleted, as is
// one a newer cancel replaced. An undone one is kept: the history refers to it.
TEST_F(DictationTest, CancelledRecordingsAreDeletedOnceTheirUndoWindowHasPassed)
{
    // Cancels while the key is still held, then releases it; EXPECT rather than ASSERT is used
    // because gtest's ASSERT macros cannot be used in a lambda that returns a value. Returns an
    // empty string when no cancelled recording is known.
    const auto cancelWhileRecording = [&] {
        press(Fn);
        speak(800);
        pipeline->cancelRecording(true);
        keys->release(Fn);
        EXPECT_TRUE(settle());
        EXPECT_TRUE(pump([&] { return pipeline->lastCancelledRecording().has_value(); }, 10, 500));
        return pipeline->lastCancelledRecording()->opusURL.value_or(QString());
    };
    const QString first = cancelWhileRecording();
    ASSERT_TRUE(QFileInfo::exists(first));
    clock.advance(TranscriptionPipeline::kUndoWindowMs / 2); // the dictation's own pumping took a few s
    // Gives queued work a turn after the clock moves, before the file's presence is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(first)) << "still within its undo window";
    // The second cancel replaces the first: the first file and its mark go, and the second gets a
    // mark.
    const QString second = cancelWhileRecording();
    EXPECT_FALSE(QFileInfo::exists(first)) << "replaced by a newer cancel: no undo reaches it";
    EXPECT_FALSE(QFileInfo::exists(cancelledrecordings::markFor(first)));
    EXPECT_TRUE(QFileInfo::exists(cancelledrecordings::markFor(second)))
        << "known as cancelled to a next start";
    // A full window past the second cancel: its file and mark are deleted, the pipeline forgets it
    // and the deletion is logged.
    clock.advance(TranscriptionPipeline::kUndoWindowMs);
    ASSERT_TRUE(pump([&] { return !QFileInfo::exists(second); }, 10, 500)) << "its undo window has passed";
    EXPECT_FALSE(pipeline->lastCancelledRecording());
    EXPECT_TRUE(log.contains(QStringLiteral("Deleted the cancelled recording")));
    EXPECT_FALSE(QFileInfo::exists(cancelledrecordings::markFor(second)));

    // A third recording is cancelled and then undone; after its row is saved, a full window passes
    // and both its file and the absence of its mark are checked.
    const QString undone = cancelWhileRecording();
    pipeline->undoCancel();
    ASSERT_TRUE(pump([&] { return saved().size() == 1; }, 100, 300));
    clock.advance(TranscriptionPipeline::kUndoWindowMs);
    pump([] { return false; }, 10, 10);
    EXPECT_TRUE(QFileInfo::exists(undone)) << "the transcript keeps its recording";
    EXPECT_FALSE(QFileInfo::exists(cancelledrecordings::markFor(undone))) << "no longer a cancelled one";
}

// A run that ends inside a cancel's undo window leaves its recording behind; the next start deletes
// it, and only it: a failed recording kept for another try (here its history row was lost too), a
// dictated one and one nobody marked stay.
TEST_F(DictationTest, TheNextStartDeletesOnlyTheCancelledRecordingsAnEarlierRunLeft)
{
    // The first dictation fails at predict, which leaves an ERROR_TRANSCRIBING row with its
    // recording kept.
    standin.setFault(fault(QStringLiteral("/environments/production/predict"), QStringLiteral("POST"), 500));
    hold(Fn, 700);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(pump([&] { return saved().size() == 1; }));
    const TranscriptItem failedRow = saved().front();
    ASSERT_EQ(failedRow.text, "ERROR_TRANSCRIBING");
    const QString failed = failedRow.audioURL.value_or(QUrl()).toLocalFile();
    standin.clearFaults();
    // With faults cleared and the styler scripted, the second dictation succeeds; with two rows
    // saved, front() is the newer one.
    scriptStyler();
    hold(Fn, 700);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(pump([&] { return saved().size() == 2; }));
    const QString dictated = saved().front().audioURL.value_or(QUrl()).toLocalFile();
    press(Fn);
    speak(800);
    pipeline->cancelRecording(true);
    keys->release(Fn);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(pump([&] { return pipeline->lastCancelledRecording().has_value(); }, 10, 500));
    const QString cancelled = pipeline->lastCancelledRecording()->opusURL.value_or(QString());
    // A copy of the failed recording in the same folder, which nothing has marked, must survive
    // the sweep.
    const QString unmarked = QFileInfo(failed).dir().filePath(QStringLiteral("recording_unmarked.opus"));
    ASSERT_TRUE(QFile::copy(failed, unmarked));
    for (const QString& file : {failed, dictated, cancelled})
        ASSERT_TRUE(QFileInfo(file).isFile()) << file.toStdString();

    // The run ends inside the undo window; the failed recording's history row is lost meanwhile.
    QThreadPool::globalInstance()->waitForDone(5000);
    monitor.reset();
    pipeline.reset();
    // Removes the failed row's JSON, which makes its recording one that no history row refers to.
    ASSERT_TRUE(QFile::remove(saver->folders().transcripts + QStringLiteral("/") + failedRow.id +
                              QStringLiteral(".json")));
    // A fresh saver on the same folders plays the next start; the sweep is given a time one second
    // past now.
    LocalTranscriptSaver nextStart(saver->folders(), clock, {});
    auto sweeping = nextStart.sweepCancelledRecordings(QDateTime::currentDateTimeUtc().addSecs(1));
    ASSERT_TRUE(pump([&] { return sweeping.isReady(); }, 10, 500));
    const cancelledrecordings::Swept swept = runTask(std::move(sweeping));
    // One file removed, one row left and three files in the recordings folder: failed, dictated
    // and the unmarked copy are exactly what stays.
    EXPECT_EQ(swept.removed, 1);
    EXPECT_EQ(nextStart.transcripts().size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(cancelled));
    EXPECT_FALSE(QFileInfo::exists(cancelledrecordings::markFor(cancelled)));
    for (const QString& kept : {failed, dictated, unmarked})
        EXPECT_TRUE(QFileInfo(kept).isFile()) << kept.toStdString();
    EXPECT_EQ(QDir(saver->folders().recordings).entryList(QDir::Files).size(), 3);
}

// Transcribing a saved dictation again saves what the dictation saved: the same result stage, with
// the dictionary's replacements and the language conversions.
TEST_F(DictationTest, RetranscriptionSavesWhatTheDictationSaved)
{
    GlossaryItem howdy;
    howdy.id = QUuid::createUuid();
    howdy.term = QStringLiteral("Hello");
    howdy.replacementTerm = QStringLiteral("Howdy");
    howdy.isReplacement = true;
    // The dictionary replaces "Hello" with "Howdy", and British English is selected for the
    // spelling conversion.
    glossary = {howdy};
    preferences->update([](Preferences& p) { p.selectedLanguages = {AppLanguage::britishEnglish}; });
    // The /llm/normal answer replaces the fixture's styler, so the styled text is known exactly.
    StandinProcess::Fault styled = fault(QStringLiteral("/llm/normal"), QStringLiteral("POST"), 200);
    styled.body = Json{{"result", "Hello world, what a color."}};
    standin.clearFaults(); // in place of the fixture's styler answer
    standin.setFault(styled);

    hold(Fn, 800);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(pump([&] { return saved().size() == 1; }));
    const TranscriptItem dictated = saved().front();
    // Traced: "Hello world, what a color." becomes "Howdy world, what a color." through the
    // replacement, then "colour" through the British conversion.
    EXPECT_EQ(dictated.text.toStdString(), "Howdy world, what a colour.");

    auto again = pipeline->retranscribe(dictated);
    ASSERT_TRUE(pump([&] { return again.isReady(); }, 10, 2000));
    runTask(std::move(again));
    // Still one row with the same text: the row was updated in place, and the second prediction is
    // the retranscription's own.
    ASSERT_EQ(saved().size(), 1u);
    EXPECT_EQ(saved().front().text.toStdString(), dictated.text.toStdString());
    EXPECT_EQ(predictions(), 2);
}

TEST_F(DictationTest, CancelWithNothingRunningStillEndsTheDictation)
{
    const int counted = dictationsCounted;
    // Copilot mode is set first so the check below can see the cancel put the mode back to normal.
    pipeline->setMode(TranscriptionMode::copilot);
    pipeline->cancelRecording(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pipeline->status(), TranscriptionStatus::Kind::completed);
    EXPECT_EQ(pipeline->mode(), TranscriptionMode::normal);
    // One dictation counted and no toasts, even though nothing was recording or transcribing.
    EXPECT_EQ(dictationsCounted, counted + 1);
    EXPECT_TRUE(toastTitles().isEmpty());
}

TEST_F(DictationTest, RecordingControlMeasuresStopsFirstAndThenValidates)
{
    // A stop with nothing recording returns an empty result (no file, no error, zero duration, no
    // Whisper flag) and logs it.
    RecordingResult none = runTask(recording->stopRecording());
    EXPECT_FALSE(none.opusURL);
    EXPECT_FALSE(none.validationError);
    EXPECT_EQ(none.recordingDuration, 0.0);
    EXPECT_FALSE(none.useWhisper);
    EXPECT_TRUE(log.contains("no recording in progress"));

    // No signed-in user: the capture is still stopped and its file kept, the press refused.
    session->setCurrentUser(std::nullopt);
    // The refused result below still carries the useWhisper flag while fast transcription is
    // enabled.
    preferences->update([](Preferences& p) { p.fastTranscriptionEnabled = true; });
    recording->startRecording();
    // Audio is spoken only once the capture manager logs that its start completed, so the samples
    // reach the recording.
    ASSERT_TRUE(
        waitUntil([&] { return log.contains("Completion has completed in AudioCaptureManager"); }, 5000));
    speak(500);
    auto stopping = recording->stopRecording();
    ASSERT_TRUE(pump([&] { return stopping.isReady(); }, 100, 200));
    RecordingResult refused = runTask(std::move(stopping));
    EXPECT_FALSE(recorder->isRecording());
    ASSERT_TRUE(refused.validationError);
    EXPECT_EQ(refused.validationError->title(), "Stale Session Detected");
    EXPECT_EQ(refused.validationError->description(), "Please log out and log back in.");
    ASSERT_TRUE(refused.opusURL);
    EXPECT_TRUE(QFileInfo(*refused.opusURL).size() > 0);
    EXPECT_TRUE(refused.useWhisper);
    // The 500 spoken units come back as about 0.5 s of recording, within 0.02.
    EXPECT_NEAR(refused.recordingDuration, 0.5, 0.02);
    EXPECT_FALSE(runTask(recording->stopRecording()).opusURL) << "a second stop finds nothing";
}
