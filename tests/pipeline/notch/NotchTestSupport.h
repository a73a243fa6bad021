#pragma once

#include "desktop/hotkeys/DictationController.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "desktop/hotkeys/TranscriptionState.h"
#include "pipeline/TranscriptionPipeline.h"
#include "pipeline/notch/NotchViewModel.h"
#include "pipeline/notch/RecordingControls.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/sim/SimEventTap.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/HapticFeedback.h"
#include "platform/screen/sim/SimScreenService.h"
#include "platform/workspace/sim/SimWorkspace.h"

#include <QStringList>
#include <memory>

namespace tarrow::test {

// Behaves like the dictation controller as far as the notch can tell: the start and the stop log
// themselves and move the status only from queued main-thread tasks.
class FakeRecording final : public RecordingControls
{
public:
    explicit FakeRecording(TranscriptionPipeline& pipeline) : m_pipeline(pipeline) {}

    void startRecording() override
    {
        log << "start";
        runOnMain([this] { m_pipeline.setStatus(TranscriptionStatus::initializing()); }, &m_pipeline);
    }
    void stopRecording() override
    {
        log << "stop";
        runOnMain([this] { m_pipeline.setStatus(TranscriptionStatus::transcribing()); }, &m_pipeline);
    }
    QCoro::Task<> cancelRecording(bool showToast) override
    {
        log << QStringLiteral("cancel(toast=%1)").arg(showToast);
        co_return;
    }

    QStringList log;

private:
    TranscriptionPipeline& m_pipeline;
};

// The pipeline as the key monitor's controller (what the dictation controller implements).
class PipelineAsController final : public DictationController
{
public:
    explicit PipelineAsController(TranscriptionPipeline& pipeline) : m_pipeline(pipeline) {}
    TranscriptionStatus status() const override { return m_pipeline.status(); }
    TranscriptionMode mode() const override { return m_pipeline.mode(); }
    void setMode(TranscriptionMode mode) override { m_pipeline.setMode(mode); }
    void cancelRecording(bool) override {}

private:
    TranscriptionPipeline& m_pipeline;
};

// A capture manager's published levels, as the view model follows them.
class FakeLevels : public AudioLevelSource
{
    Q_OBJECT
public:
    QList<float> audioLevels() const override { return levels; }
    QList<float> levels = QList<float>(8, 0.1f);
    void set(QList<float> l)
    {
        levels = std::move(l);
        Q_EMIT audioLevelsChanged();
    }
};

// The parts a notch view model is made of: a sim keyboard with Fn as the dictation key, the
// pipeline's published state, a recording fake, scripted screens and applications.
struct NotchParts
{
    NotchParts()
    {
        auto tapOwned = std::make_unique<SimEventTap>();
        keys = tapOwned.get();
        monitor = std::make_unique<KeyMonitor>(
            std::move(tapOwned),
            [] {
                return QList<Hotkey>{{{VirtualKey::Function}, Hotkey::Kind::dictation, true}};
            },
            flags, clock);
        monitor->setController(&controller);
        screens.setScreens({SimScreenService::screenWithHousing("laptop", QRect(0, 0, 1512, 982))});
        screens.setPointerPosition({700, 400});
    }

    NotchViewModel::Dependencies dependencies()
    {
        return {*monitor, pipeline, recording, screens, workspace};
    }

    VirtualClock clock;
    TranscriptionState flags;
    TranscriptionPipeline pipeline;
    FakeRecording recording{pipeline};
    PipelineAsController controller{pipeline};
    SimEventTap* keys = nullptr;
    std::unique_ptr<KeyMonitor> monitor;
    SimScreenService screens;
    SimWorkspace workspace;
    SimHapticFeedback haptics;
    CompositingWatch compositing;
};

} // namespace tarrow::test
