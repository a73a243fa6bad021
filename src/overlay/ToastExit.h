#pragma once

#include <functional>

class QQuickItem;

namespace tarrow {

class Clock;
class OverlayWindow;

// Fades an item's opacity to `to` over ms (looks only: what follows a fade is timed on the Clock).
void fadeItem(QQuickItem* item, double to, int ms);

// The exit the toast panels share once their card has started to slide out: 0.4 s later the panel
// fades for 0.3 s, then `finish` runs and the panel is ordered out and released. Every step is on
// the clock and tied to the panel, so a panel that is gone skips the rest.
void runToastExit(OverlayWindow& panel, Clock& clock, std::function<void()> finish);

} // namespace tarrow
