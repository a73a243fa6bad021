/*
 * Updates the four dictation flags in one step and signals at most once.
 */
#include "desktop/hotkeys/TranscriptionState.h"

namespace tarrow {

void TranscriptionState::set(bool quickTap, bool doubleTap, bool handsFree, bool copilot)
{
    // Writing the values already held emits nothing, so changed() means a real difference.
    if (isQuickTap == quickTap && isDoubleTap == doubleTap && isHandsFreeMode == handsFree &&
        isCopilotMode == copilot)
        return;
    isQuickTap = quickTap;
    isDoubleTap = doubleTap;
    isHandsFreeMode = handsFree;
    isCopilotMode = copilot;
    Q_EMIT changed();
}

} // namespace tarrow
