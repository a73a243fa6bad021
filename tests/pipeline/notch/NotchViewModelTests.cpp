// The recording notch's view model: the dictation hotkey's press, release and Escape reach the
// pipeline through the handlers it installs, and its status mirrors the pipeline's.
#include "NotchTestSupport.h"
#include "platform/foundation/Logger.h"

#include <QCoreApplication>
#include <QObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {
using Kind = TranscriptionStatus::Kind;
// 47 '=' characters: the separator line expected right after "Recording ended".
const QString kEquals(47, QLatin1Char('='));

// The model is built from the parts, so it installs its handlers on parts.monitor and a simulated
// Fn press reaches it.
class NotchViewModelTest : public ::testing::Test
{
protected:
    void turn()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Counts lines equal to the whole text, not lines that merely contain it.
    int count(const LogCapture& lines, const QString& line) { return int(lines.lines().count(line)); }

    NotchParts parts;
    NotchViewModel model{parts.dependencies()};
};

} // namespace

// The Fn press goes through the sim tap and key monitor to the model. The handler sets recording
// synchronously and prints once. FakeRecording's queued task then moves the status to initializing
// on the next turn.
TEST_F(NotchViewModelTest, APressFromRestStartsAndShowsRecordingAtOnce)
{
    LogCapture lines;
    parts.keys->press(VirtualKey::Function);
    EXPECT_EQ(parts.recording.log, QStringList{"start"});
    EXPECT_EQ(parts.pipeline.status().kind(), Kind::recording) << "right after the handler returned";
    EXPECT_EQ(model.statusValue(), NotchViewModel::Recording);
    EXPECT_EQ(count(lines, "Recording started"), 1);
    // The start's own task follows.
    turn();
    EXPECT_EQ(model.statusValue(), NotchViewModel::Initializing);
}

// In transcribing, initializing or recording, a press still calls startRecording but neither
// changes the status nor prints. From completed it sets recording again.
TEST_F(NotchViewModelTest, APressWhileBusyOnlyAsksThePipeline)
{
    for (Kind busy : {Kind::transcribing, Kind::initializing, Kind::recording}) {
        parts.pipeline.setStatus(TranscriptionStatus(busy));
        parts.recording.log.clear();
        LogCapture lines;
        model.handlePress();
        EXPECT_EQ(parts.recording.log, QStringList{"start"});
        EXPECT_EQ(parts.pipeline.status().kind(), busy);
        EXPECT_EQ(count(lines, "Recording started"), 0);
    }
    // From completed it starts afresh.
    parts.pipeline.setStatus(TranscriptionStatus::completed());
    model.handlePress();
    EXPECT_EQ(parts.pipeline.status().kind(), Kind::recording);
}

// The second press finds the status already recording, so start is called twice but "Recording
// started" appears once.
TEST_F(NotchViewModelTest, TwoPressesStartTwiceButPrintOnce)
{
    LogCapture lines;
    model.handlePress();
    model.handlePress();
    EXPECT_EQ(parts.recording.log, (QStringList{"start", "start"}));
    EXPECT_EQ(count(lines, "Recording started"), 1);
}

// The status is forced to recording before the release so the end is reported. The stop is
// deferred until after the handler returns. After one turn: "stop" is logged, "Recording ended" is
// followed by the '=' line, and FakeRecording's queued task has made the status transcribing.
TEST_F(NotchViewModelTest, AReleaseReturnsAtOnceThenStopsAndReportsTheEndedRecording)
{
    parts.keys->press(VirtualKey::Function);
    turn();
    parts.clock.advance(1200);
    LogCapture lines;
    parts.recording.log.clear();
    parts.pipeline.setStatus(TranscriptionStatus::recording());
    parts.keys->release(VirtualKey::Function);
    EXPECT_TRUE(parts.recording.log.isEmpty()) << "the stop runs after the handler has returned";
    turn();
    EXPECT_EQ(parts.recording.log, QStringList{"stop"});
    const QStringList printed = lines.lines();
    const int ended = int(printed.indexOf("Recording ended"));
    ASSERT_GE(ended, 0);
    ASSERT_LT(ended + 1, printed.size());
    EXPECT_EQ(printed[ended + 1], kEquals);
    EXPECT_EQ(model.statusValue(), NotchViewModel::Transcribing);
}

// Outside recording, the release still calls stop, but prints neither "Recording ended" nor the
// separator.
TEST_F(NotchViewModelTest, AReleaseWhenNotRecordingPrintsNothing)
{
    for (Kind other : {Kind::idle, Kind::initializing, Kind::transcribing, Kind::completed}) {
        parts.pipeline.setStatus(TranscriptionStatus(other));
        parts.recording.log.clear();
        LogCapture lines;
        model.handleRelease();
        turn();
        EXPECT_EQ(parts.recording.log, QStringList{"stop"});
        EXPECT_FALSE(lines.contains("Recording ended"));
        EXPECT_FALSE(lines.lines().contains(kEquals));
    }
}

// Escape during a recording calls cancelRecording(true). QString::arg(bool) formats true as 1,
// hence "toast=1".
TEST_F(NotchViewModelTest, EscapeWhileRecordingCancelsWithTheUndoOffer)
{
    parts.keys->press(VirtualKey::Function);
    parts.clock.advance(1000);
    turn();
    parts.pipeline.setStatus(TranscriptionStatus::recording());
    parts.keys->press(VirtualKey::Escape);
    turn();
    EXPECT_TRUE(parts.recording.log.contains("cancel(toast=1)"));
}

// A model made while its pipeline is already transcribing starts from that value. Setting the same
// error twice emits statusChanged twice, so equal values are not filtered out.
TEST_F(NotchViewModelTest, StatusMirrorsEveryPublishedValueStartingWithTheCurrentOne)
{
    parts.pipeline.setStatus(TranscriptionStatus::transcribing());
    NotchParts fresh;
    fresh.pipeline.setStatus(TranscriptionStatus::transcribing());
    NotchViewModel late(fresh.dependencies());
    EXPECT_EQ(late.statusValue(), NotchViewModel::Transcribing);
    QSignalSpy spy(&late, &NotchViewModel::statusChanged);
    fresh.pipeline.setStatus(TranscriptionStatus::error(QStringLiteral("boom")));
    fresh.pipeline.setStatus(TranscriptionStatus::error(QStringLiteral("boom")));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(late.status(), TranscriptionStatus::error(QStringLiteral("boom")));
}

// The handlers of a destroyed model must not reach the recording or the pipeline: no start or stop
// is logged and the status stays idle.
TEST_F(NotchViewModelTest, HandlersOfAGoneViewModelDoNothing)
{
    NotchParts fresh;
    auto gone = std::make_unique<NotchViewModel>(fresh.dependencies());
    gone.reset();
    fresh.keys->press(VirtualKey::Function);
    fresh.clock.advance(1000);
    fresh.keys->release(VirtualKey::Function);
    turn();
    EXPECT_TRUE(fresh.recording.log.isEmpty());
    EXPECT_EQ(fresh.pipeline.status().kind(), Kind::idle);
}

TEST_F(NotchViewModelTest, LevelsFollowTheCaptureManager)
{
    // Before any source is set, the model reports eight levels of 0.1.
    EXPECT_EQ(model.audioLevels(), QList<qreal>(8, 0.1));
    FakeLevels levels;
    levels.levels = {0.5f, 0.25f};
    model.setAudioLevelSource(&levels);
    EXPECT_EQ(model.audioLevels(), (QList<qreal>{0.5, 0.25}));
    QSignalSpy spy(&model, &NotchViewModel::audioLevelsChanged);
    levels.set({1.0f, 0.0f, 0.75f});
    // One set() on the source gives exactly one change signal from the model. The values 0.5,
    // 0.25, 1.0 and 0.75 convert from float to qreal exactly.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(model.audioLevels(), (QList<qreal>{1.0, 0.0, 0.75}));
}

TEST_F(NotchViewModelTest, ScreenWidthComesFromTheMainScreenWithAFallback)
{
    // 1512 is the width of the laptop screen that NotchParts installs by default.
    EXPECT_EQ(model.mainScreenWidth(), 1512);
    parts.screens.setScreens({SimScreenService::plainScreen("wide", QRect(0, 0, 1440, 900))});
    EXPECT_EQ(model.mainScreenWidth(), 1440);
    parts.screens.setScreens({});
    EXPECT_EQ(model.mainScreenWidth(), NotchViewModel::kFallbackScreenWidth);
}
