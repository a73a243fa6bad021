#pragma once

#include "models/AppInfo.h"
#include "models/TranscriptItem.h"

#include <QCoroTask>
#include <optional>

namespace tarrow {

class Clock;
class DefaultProcessor;
class LocalTranscriptSaver;
class ResultManager;
class TranscriptionProcessor;

// What transcribing a saved recording again uses: the upload, the styling path, the result stage,
// the store.
struct RetranscriptionServices
{
    TranscriptionProcessor& transcriptionProcessor;
    DefaultProcessor& defaultProcessor;
    ResultManager& results;
    LocalTranscriptSaver& store;
    Clock& clock;
};

// Uploads a saved transcript's recording again (within the bound a dictation of its length has,
// "transcribeAudio"), styles the new text as an ordinary dictation with `context` (no wake-phrase or
// assistant step), turns it into the final text through the dictation's result stage (language conversions,
// dictionary replacements, clean-up, formatting, writing style; no caret around it) and replaces the saved
// text in the store. Nothing is pasted. Without a
// recording it returns at once. Throws the upload's error, the time-out, or the dictation's "No
// Audio Detected" error for an empty or junk answer or a text that cleans up to nothing; then
// nothing has changed. The store reports its own saving failures. Start it on the main thread.
QCoro::Task<> retranscribeSavedTranscript(RetranscriptionServices services, std::optional<AppInfo> context,
                                          TranscriptItem transcript);

} // namespace tarrow
