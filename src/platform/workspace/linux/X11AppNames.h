#pragma once

#include "platform/workspace/Workspace.h"

namespace tarrow {

// Gives applications whose X11 class differs from their usual name that name and identifier
// (WM_CLASS "Google-chrome" is "Google Chrome", "com.google.Chrome"), so exact name checks hold.
void applyKnownApplicationNames(RunningApplication& app);

} // namespace tarrow
