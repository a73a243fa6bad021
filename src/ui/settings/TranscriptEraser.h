#pragma once

namespace tarrow {

class LocalTranscriptSaver;

// Removes every saved transcript and every recording, going on past a file that will not go, then
// reloads the store's list from what is left. True when everything went.
bool eraseAllTranscripts(LocalTranscriptSaver& saver);

} // namespace tarrow
