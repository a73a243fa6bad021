#pragma once

namespace tarrow {

class EmbeddedStandin;

// What the rest of the program does when the offline backend comes back after it died, or cannot.
void connectOfflineBackend(EmbeddedStandin& standin);

} // namespace tarrow
