#pragma once

namespace tarrow {

class AppDelegate;

// SIGTERM and SIGINT end the program at every moment from the first instruction of the process on.
// The handlers go in before the libraries' own start-up work (installTerminationSignals, which the
// program also runs from its pre-initialisation array); a handler only writes to a self-pipe, the
// one thing it may safely touch, and during start-up ends the process (_exit is safe there too).
//
// Start-up builds its window synchronously, for seconds on a busy machine, so until the event loop
// runs a signal ends the process at once, in the handler itself (a watcher thread stands by for
// one that came before main): nothing has begun that needs an orderly end (no app session; the embedded
// backend child leaves when its input closes with this process). From the event loop's first turn on, a
// signal reaches the one quit path instead.
void installTerminationSignals();
// Starts the watcher (first thing in main()); a signal that came before ends the process now.
void watchTerminationDuringStartUp();
// A termination signal has arrived.
bool terminationRequested();
// Every termination signal reaches delegate.requestQuit() on the main thread once the event loop
// runs, also one that came earlier. Needs the application object.
void routeTerminationSignals(AppDelegate& delegate);
// Right before the event loop starts: its first turn takes over from the start-up watcher.
void handTerminationToEventLoop();

} // namespace tarrow
