#pragma once

#include "Recognition.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tarrow::standin {

// A recognition fed from the socket server's thread and decoded on a thread of its own as the
// audio arrives, so a decode never holds up the socket server and the words are ready soon after
// the flush.
class StreamingRecognition
{
public:
    // The words of the recording, or nullopt when no decoder could be had.
    using Done = std::function<void(std::optional<std::vector<RecognisedWord>>)>;

    explicit StreamingRecognition(SpeechRecognizer& recognizer);
    // Stops the decoding thread; what it has not decoded yet is dropped and `done` is not called.
    ~StreamingRecognition();
    StreamingRecognition(const StreamingRecognition&) = delete;
    StreamingRecognition& operator=(const StreamingRecognition&) = delete;

    void feed(std::vector<std::int16_t> samples);
    // Decodes what is left, ends the recognition and calls `done` on the decoding thread. Only the
    // first call counts; audio fed after it is ignored.
    void finish(Done done);

private:
    void run(SpeechRecognizer& recognizer);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<std::int16_t>> m_queue;
    Done m_done;
    bool m_finishing = false;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace tarrow::standin
