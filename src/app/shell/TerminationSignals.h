#pragma once

namespace tarrow {

class AppDelegate;

// SIGTERM and SIGINT end the program through its one quit path at every moment of start-up. The
// handlers go in first thing in main(); a signal that arrives before the quit path exists is kept
// and acted on as soon as it does (through a self-pipe, the only thing a handler may safely touch).
void installTerminationSignals();
// A termination signal has arrived (start-up checks it between its long steps).
bool terminationRequested();
// From now on every termination signal reaches delegate.requestQuit() on the main thread, also one
// that came earlier. Needs the application object.
void routeTerminationSignals(AppDelegate& delegate);

} // namespace tarrow
