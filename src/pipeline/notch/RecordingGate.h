#pragma once

#include "overlay/NewBarToastType.h"
#include "overlay/ToastButtonView.h"

#include <QString>
#include <functional>

namespace tarrow {

// The two user-facing checkpoints of a dictation: whether a recording may start or stop at all
// (a deprecated version may not), and the offer to process a cancelled recording after all.
// Keeps no state: the deprecation flag is read afresh at every call.
class RecordingGate
{
public:
    // Shows a bar toast; returns at once, the toast appears on the main thread a turn later.
    using BarToast = std::function<void(const QString& title, const QString& text, NewBarToastType type,
                                        double seconds, ToastButtonView button)>;

    struct Dependencies
    {
        std::function<bool()> isVersionDeprecated; // the session's published flag
        std::function<void()> playRefusalSound;    // the premium sound; nothing when not loaded
        BarToast showToast;
        std::function<void()> undoCancel; // the pipeline's undo of its last cancel
    };

    static constexpr double kToastSeconds = 5.0;
    static inline const QString kUndoText = QStringLiteral("Not on accident? Tap to undo.");

    explicit RecordingGate(Dependencies deps);

    // True when the dictation may go on. On refusal the user has been told (toast and sound) and
    // the caller goes no further. Call it on the main thread: the flag is written there.
    bool checkCanRecord() const;
    // The warning toast of a cancelled dictation with its Undo button, for 5 s.
    void showUndoToast(const QString& title) const;

    // The toast's trailing Undo button: runs undo, then closes the toast it sits in.
    static ToastButtonView undoButton(std::function<void()> undo);

private:
    Dependencies m_deps;
};

} // namespace tarrow
