/*
 * Makes the recording gate, recording controls and notch for the dictation pipeline, and publishes
 * the notch through an atomic pointer. The show, hide and controller accessors read that pointer
 * from any caller. Before connectRecordingNotch runs, the pointer is null, so
 * recordingNotchController returns null and show and hide pass null on. The gate, controls and
 * notch are function-local statics made on the first call.
 */
#include "app/NotchWiring.h"

#include "account/SessionManager.h"
#include "app/SharedInstances.h"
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

#include <atomic>

namespace tarrow {

namespace {
// The application's recording notch, from connectRecordingNotch on.
std::atomic<GlobalShowToast*> recordingNotch = nullptr;
} // namespace

void connectRecordingNotch(TranscriptionPipeline& pipeline)
{
    // The gate checks for a deprecated version, plays the premium sound, shows bar toasts with an
    // optional button, and undoes a cancel through the pipeline.
    static RecordingGate gate(RecordingGate::Dependencies{
        [] { return shared<SessionManager>().isVersionDeprecated(); },
        [] {
            AudioEffectsPlayer& player = shared<AudioEffectsPlayer>();
            player.play(player.premiumSound());
        },
        [](const QString& title, const QString& text, NewBarToastType type, double seconds,
           ToastButtonView button) {
            applicationToasts().showToast(title, text, type, seconds, std::move(button));
        },
        [&pipeline] { pipeline.undoCancel(); }});
    // These lambdas capture nothing; they reach the static gate directly.
    pipeline.setCheckCanRecord([] { return gate.checkCanRecord(); });
    pipeline.setShowUndoToast([](const QString& title) { gate.showUndoToast(title); });

    static PipelineRecordingControls controls(pipeline);
    // The notch builds its controller through this factory, on the overlay QML engine.
    static GlobalShowToast notch([&pipeline] {
        auto* controller = new NotchController(NotchController::Dependencies{
            {shared<KeyMonitor>(), pipeline, controls, shared<ScreenService>(), shared<Workspace>()},
            applicationOverlayQml().engine(),
            shared<Clock>(),
            shared<HapticFeedback>(),
            shared<CompositingWatch>()});
        // The controller's view model takes its audio levels from the shared capture manager.
        controller->viewModel().setAudioLevelSource(&shared<AudioCaptureManager>());
        return controller;
    });
    // Published only once the notch exists; readers before this see null.
    recordingNotch = &notch;
    // Made now: its creation installs the hotkey handlers.
    notch.notchController();
}

NotchController* recordingNotchController()
{
    GlobalShowToast* notch = recordingNotch;
    // Null until connectRecordingNotch has run.
    return notch ? notch->notchController() : nullptr;
}

void showRecordingNotch()
{
    GlobalShowToast::showNotchUnderMouse(recordingNotchController());
}

void hideRecordingNotch()
{
    GlobalShowToast::hideNotch(recordingNotchController());
}

} // namespace tarrow
