// The notch's hotkey handlers and the recording gate over the real dictation controller, and
// transcribing again what a service fault left as "ERROR_TRANSCRIBING" once the fault is cleared.
#include "DictationFixture.h"
#include "pipeline/notch/NotchViewModel.h"
#include "pipeline/notch/PipelineRecordingControls.h"
#include "pipeline/notch/RecordingGate.h"
#include "platform/foundation/Logger.h"
#include "platform/screen/sim/SimScreenService.h"
#include "platform/workspace/sim/SimWorkspace.h"

#include <algorithm>

using namespace tarrow;
using namespace tarrow::test;

namespace {
// Builds on the dictation fixture so the pipeline's record check and undo toast both go through a
// RecordingGate whose callbacks write into the fields below, and a NotchViewModel drives the
// pipeline as the application's notch does.
class NotchDictationTest : public DictationTest
{
protected:
    void SetUp() override
    {
        DictationTest::SetUp();
        // Before each start or stop, the pipeline asks the gate. The gate reads `deprecated`
        // through its first callback.
        pipeline->setCheckCanRecord([this] { return gate.checkCanRecord(); });
        pipeline->setShowUndoToast([this](const QString& title) { gate.showUndoToast(title); });
        // The controls wrap the pipeline and must exist before the notch, which is handed them
        // along with the monitor, pipeline and sim services.
        controls = std::make_unique<PipelineRecordingControls>(*pipeline);
        // Replaces the fixture's own handlers, as the notch controller does in the application.
        notch = std::make_unique<NotchViewModel>(
            NotchViewModel::Dependencies{*monitor, *pipeline, *controls, screens, workspace});
    }
    void TearDown() override
    {
        // The notch goes first, before the base tears down the monitor and pipeline it was given.
        notch.reset();
        DictationTest::TearDown();
    }

    // Read by the gate's first callback. Setting it makes the gate refuse recording.
    bool deprecated = false;
    // Incremented by the gate's second callback, once per refusal sound.
    int refusalSounds = 0;
    // Only the title of each bar toast is kept, so tests can count toasts by title.
    QStringList barToasts;
    // The gate's callbacks, in order: deprecation check, refusal sound, bar toast, and undo. The
    // undo callback forwards to the pipeline's undoCancel, which is what the toast's button runs.
    RecordingGate gate{{[this] { return deprecated; }, [this] { ++refusalSounds; },
                        [this](const QString& title, const QString&, NewBarToastType, double,
                               ToastButtonView) { barToasts << title; },
                        [this] { pipeline->undoCancel(); }}};
    SimScreenService screens;
    SimWorkspace workspace;
    std::unique_ptr<PipelineRecordingControls> controls;
    std::unique_ptr<NotchViewModel> notch;
};
} // namespace

TEST_F(NotchDictationTest, HoldingTheKeyThroughTheNotchPastesAndTheNotchFollows)
{
    LogCapture lines;
    QStringList seen;
    QObject::connect(notch.get(), &NotchViewModel::statusChanged, notch.get(),
                     [&] { seen << notch->status().description(); });
    hold(Fn, 1200);
    ASSERT_TRUE(settle());
    EXPECT_EQ(field.text.toStdString(), "Hello world. ");
    // Statuses as the notch reported them, in order. "recording" appears both before and after
    // "initializing".
    EXPECT_EQ(seen.join(' '), "recording initializing recording transcribing completed");
    EXPECT_TRUE(lines.contains("Recording started"));
    EXPECT_TRUE(lines.contains("Recording ended"));
    // Without a deprecation, the gate shows no bar toast on a normal hold.
    EXPECT_TRUE(barToasts.isEmpty());
}

TEST_F(NotchDictationTest, EscapeOffersTheUndoToastAndUndoProcessesTheRecording)
{
    press(Fn);
    speak(1000);
    // Escape, pressed while Fn is still held, cancels the recording in progress.
    keys->press(Esc);
    keys->release(Esc);
    ASSERT_TRUE(pump([&] { return barToasts.contains("Recording cancelled"); }));
    EXPECT_TRUE(field.text.isEmpty());
    keys->release(Fn);
    // Calls undo directly, as the gate's undo callback would when the toast's button is pressed.
    pipeline->undoCancel();
    // The undo's processing may not have begun when it returns: wait for its paste, not for a
    // pipeline that looks idle.
    ASSERT_TRUE(pump([&] { return !field.text.isEmpty(); }, 100, 2000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(field.text.toStdString(), "Hello world. ");
}

TEST_F(NotchDictationTest, ADeprecatedVersionNeverStartsAndEachPressIsToldOnce)
{
    // With this set, the gate refuses on every press, so nothing may be captured across both
    // attempts.
    deprecated = true;
    int told = 0;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        keys->press(Fn);
        speak(600);
        keys->release(Fn);
        ASSERT_TRUE(pump([&] {
            return pipeline->status() == TranscriptionStatus::Kind::idle ||
                   pipeline->status() == TranscriptionStatus::Kind::completed;
        }));
        // The start is refused, and so is the stop the release asks for.
        EXPECT_GT(barToasts.count("Version Deprecated"), told) << barToasts.join(", ").toStdString();
        // `told` carries the running count forward, so each attempt must add at least one toast of
        // its own.
        told = int(barToasts.count("Version Deprecated"));
        // Each refusal toast comes with exactly one refusal sound, so the two counts stay equal.
        EXPECT_EQ(refusalSounds, told);
    }
    EXPECT_EQ(capturesStarted, 0);
    EXPECT_EQ(predictions(), 0);
    EXPECT_TRUE(field.text.isEmpty());
}

TEST_F(NotchDictationTest, AFailedRecordingIsTranscribedAgainOnceTheFaultIsCleared)
{
    // Every fault below targets the upload's predict route.
    const QString predict = QStringLiteral("/environments/production/predict");
    struct Case
    {
        const char* name;
        std::function<void()> inject;
    } cases[] = {
        {"500", [&] { standin.setFault(fault(predict, "POST", 500)); }},
        {"401", [&] { standin.setFault(fault(predict, "POST", 401)); }},
        {"timeout",
         [&] {
             // The case is named "timeout": the reply is held back for 20000 ms.
             speech->script(Json{{"predict_delay_ms", 20000}});
         }},
        {"dropped connection",
         [&] {
             StandinProcess::Fault f = fault(predict, "POST");
             f.drop = true;
             standin.setFault(f);
         }},
        {"malformed reply",
         [&] {
             speech->script(Json{{"raw_hex", "c1c1"}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the previous case left behind, so each case starts with only its own
        // fault.
        standin.clearFaults();
        scriptStyler();
        speech->script(Json{{"segments", Json::array({Json{{"text", "Hello world."}}})}});
        c.inject();
        // The test takes saved().front() as the row this dictation adds, so the count must grow by
        // exactly one.
        const size_t before = saved().size();
        hold(Fn, 700);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(pump([&] { return saved().size() == before + 1; }));
        const TranscriptItem kept = saved().front();
        ASSERT_EQ(kept.text, "ERROR_TRANSCRIBING");

        standin.clearFaults();
        scriptStyler();
        speech->script(Json{{"segments", Json::array({Json{{"text", "Hello world."}}})}});
        // Cleared so the check below can show that re-transcribing pastes nothing.
        field.text.clear();
        auto again = pipeline->retranscribe(kept);
        ASSERT_TRUE(pump([&] { return again.isReady(); }, 5));
        runTask(std::move(again));
        // Re-transcription rewrites the same row: same id and same audio, with the error text
        // replaced.
        EXPECT_EQ(saved().front().id, kept.id);
        EXPECT_EQ(saved().front().text, "Hello world.");
        EXPECT_EQ(saved().front().audioURL, kept.audioURL);
        EXPECT_TRUE(field.text.isEmpty()) << "nothing is pasted";
    }
}

// A toast's window and first frame hold the UI thread the capture's start passes through: the start
// toasts show once the capture runs, never before.
TEST_F(DictationTest, TheStartToastsFollowTheCaptureStart)
{
    // Creator mode with a custom text is what this test relies on to get the "Dictating with
    // Tarrow Rozaz" toast at start.
    preferences->update([](Preferences& p) {
        p.creatorMode = true;
        p.customToastText = QStringLiteral("tarrow.example");
    });
    hold(Fn, 300);
    ASSERT_TRUE(settle());
    const auto shownAt = std::find_if(shown.begin(), shown.end(), [](const ToastRequest& t) {
        return t.title == QStringLiteral("Dictating with Tarrow Rozaz");
    });
    ASSERT_NE(shownAt, shown.end()) << toastTitles().join(", ").toStdString();
    // The fixture sets this count when the capture starts; a negative value means the capture
    // never started.
    ASSERT_GE(toastsAtCaptureStart, 0);
    // The toast's index is at least the number of toasts already shown at capture start, so it was
    // shown after the capture began.
    EXPECT_GE(int(shownAt - shown.begin()), toastsAtCaptureStart) << "shown before the capture started";
}
