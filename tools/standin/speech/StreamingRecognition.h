#pragma once

#include "Recognition.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarrow::standin {

// A recognition fed from the socket server's thread and decoded on a thread of its own as the
// audio arrives, so a decode never holds up the socket server and the words are ready soon after
// the flush. The audio waiting for the decoder is bounded per stream and over all streams, and so is
// a stream's length: a client that sends faster than it can be recognised is told so, not kept.
class StreamingRecognition
{
public:
    // The words of the recording, or nullopt when no decoder could be had.
    using Done = std::function<void(std::optional<std::vector<RecognisedWord>>)>;
    enum class Fed { taken, backlogged, tooLong };

    // Undecoded audio one stream may hold (5 minutes: a loaded machine recognising the longest
    // recording the application makes falls that far behind at most), all streams together, and
    // the longest stream (the application stops recording at 8 minutes).
    static constexpr std::size_t kMaxQueuedSamples = std::size_t(Recognition::kSampleRate) * 60 * 5;
    static constexpr std::size_t kMaxQueuedSamplesInAll = std::size_t(Recognition::kSampleRate) * 60 * 20;
    static constexpr std::size_t kMaxStreamSamples = std::size_t(Recognition::kSampleRate) * 60 * 10;

    explicit StreamingRecognition(SpeechRecognizer& recognizer, std::size_t maxQueued = kMaxQueuedSamples,
                                  std::size_t maxSamples = kMaxStreamSamples);
    // Tells the decoding thread to stop and returns at once: what it has not decoded yet is
    // dropped, `done` is not called, and the thread gives its decoder back within a short slice of
    // audio. The recognizer must outlive this object; its destructor waits for the thread.
    ~StreamingRecognition();
    StreamingRecognition(const StreamingRecognition&) = delete;
    StreamingRecognition& operator=(const StreamingRecognition&) = delete;

    // backlogged: the audio waiting would pass its bound; tooLong: the stream would pass its
    // length. Either way nothing is taken and the stream should end.
    Fed feed(std::vector<std::int16_t> samples);
    // Decodes what is left, ends the recognition and calls `done` on the decoding thread. Only the
    // first call counts; audio fed after it is ignored.
    void finish(Done done);

    // Undecoded samples of every stream of the process.
    static std::size_t queuedInAll();

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared, SpeechRecognizer::Hold pool);

    std::shared_ptr<Shared> m_shared;
};

} // namespace tarrow::standin
