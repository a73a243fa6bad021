#pragma once

#include "desktop/hotkeys/DictationController.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "desktop/hotkeys/TranscriptionState.h"

#include <QStringList>

namespace tarrow::test {

// A dictation controller that behaves like the pipeline as far as the monitor can tell, and
// writes every call into one shared log: a press starts recording, a release stops it, a cancel
// ends it; mode changes are logged as "mode=handsFree" / "mode=copilot".
class FakeDictation final : public DictationController
{
public:
    QStringList log;
    TranscriptionStatus::Kind kind = TranscriptionStatus::Kind::idle;
    TranscriptionMode currentMode = TranscriptionMode::normal;

    TranscriptionStatus status() const override { return TranscriptionStatus(kind); }
    TranscriptionMode mode() const override { return currentMode; }
    void setMode(TranscriptionMode mode) override
    {
        currentMode = mode;
        log << (mode == TranscriptionMode::handsFree ? "mode=handsFree"
                : mode == TranscriptionMode::copilot ? "mode=copilot"
                                                     : "mode=normal");
    }
    void cancelRecording(bool showUndoToast) override
    {
        log << QStringLiteral("cancel(undo=%1)").arg(showUndoToast);
        kind = TranscriptionStatus::Kind::idle;
        currentMode = TranscriptionMode::normal;
    }

    // Installs the notch model's handlers on a monitor.
    void attach(KeyMonitor& monitor)
    {
        monitor.setController(this);
        monitor.onFunctionKeyPress = [this] {
            log << "press";
            if (kind == TranscriptionStatus::Kind::idle || kind == TranscriptionStatus::Kind::completed)
                kind = TranscriptionStatus::Kind::recording;
        };
        monitor.onFunctionKeyRelease = [this] {
            log << "release";
            kind = TranscriptionStatus::Kind::completed;
            currentMode = TranscriptionMode::normal;
        };
        monitor.onCancel = [this] { log << "onCancel"; };
        monitor.onEnterKeyPress = [this](bool shift) { log << QStringLiteral("enter(shift=%1)").arg(shift); };
    }
};

} // namespace tarrow::test
