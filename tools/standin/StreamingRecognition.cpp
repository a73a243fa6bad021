// The decoding thread of one streamed recording.
#include "StreamingRecognition.h"

namespace tarrow::standin {

StreamingRecognition::StreamingRecognition(SpeechRecognizer& recognizer)
    : m_thread([this, &recognizer] { run(recognizer); })
{
}

StreamingRecognition::~StreamingRecognition()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void StreamingRecognition::feed(std::vector<std::int16_t> samples)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_finishing) return;
        m_queue.push_back(std::move(samples));
    }
    m_wake.notify_all();
}

void StreamingRecognition::finish(Done done)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_finishing) return;
        m_finishing = true;
        m_done = std::move(done);
    }
    m_wake.notify_all();
}

void StreamingRecognition::run(SpeechRecognizer& recognizer)
{
    // The decoder is taken here, not on the socket's thread: loading or waiting for one may take a
    // while, and the audio queues meanwhile.
    SpeechRecognizer::Lease decoder = recognizer.lease(&m_stopping);
    std::optional<Recognition> recognition;
    if (decoder) recognition.emplace(std::move(decoder));
    for (;;) {
        std::vector<std::int16_t> samples;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_finishing || !m_queue.empty(); });
            if (m_stopping) return;
            if (m_queue.empty()) break; // finishing, and everything is decoded
            samples = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (recognition) recognition->feed(samples.data(), samples.size());
    }
    Done done;
    {
        std::lock_guard lock(m_mutex);
        done = std::move(m_done);
    }
    if (recognition)
        done(recognition->finish());
    else
        done(std::nullopt);
}

} // namespace tarrow::standin
