#include "app/NotchWiring.h"

#include "account/SessionManager.h"
#include "app/shell/ToastBridge.h"
#include "audio/effects/AudioEffectsPlayer.h"
#include "audio/recording/AudioCaptureManager.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "overlay/NewGlobalShowToast.h"
#include "overlay/OverlayQml.h"
#include "pipeline/TranscriptionPipeline.h"
#include "pipeline/notch/GlobalShowToast.h"
#include "pipeline/notch/NotchController.h"
#include "pipeline/notch/PipelineRecordingControls.h"
#include "pipeline/notch/RecordingGate.h"
#include "platform/foundation/Clock.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/HapticFeedback.h"
#include "platform/screen/ScreenService.h"
#include "platform/workspace/Workspace.h"

namespace tarrow {

void connectRecordingNotch(TranscriptionPipeline& pipeline)
{
    static RecordingGate gate(RecordingGate::Dependencies{
        [] { return SessionManager::shared().isVersionDeprecated(); },
        [] {
            AudioEffectsPlayer& player = AudioEffectsPlayer::shared();
            player.play(player.premiumSound());
        },
        [](const QString& title, const QString& text, NewBarToastType type, double seconds,
           ToastButtonView button) {
            applicationToasts().showToast(title, text, type, seconds, std::move(button));
        },
        [&pipeline] { pipeline.undoCancel(); }});
    pipeline.setCheckCanRecord([] { return gate.checkCanRecord(); });
    pipeline.setShowUndoToast([](const QString& title) { gate.showUndoToast(title); });

    static PipelineRecordingControls controls(pipeline);
    GlobalShowToast::setNotchControllerFactory([&pipeline] {
        auto* controller = new NotchController(NotchController::Dependencies{
            {KeyMonitor::shared(), pipeline, controls, ScreenService::shared(), Workspace::shared()},
            applicationOverlayQml().engine(),
            Clock::shared(),
            HapticFeedback::shared(),
            CompositingWatch::shared()});
        controller->viewModel().setAudioLevelSource(&AudioCaptureManager::shared());
        return controller;
    });
    // Made now: its creation installs the hotkey handlers.
    GlobalShowToast::notchController();
}

void showRecordingNotch()
{
    GlobalShowToast::showNotchUnderMouse(GlobalShowToast::notchController());
}

void hideRecordingNotch()
{
    GlobalShowToast::hideNotch(GlobalShowToast::notchController());
}

} // namespace tarrow
