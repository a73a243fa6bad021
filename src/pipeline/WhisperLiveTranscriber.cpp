#include "pipeline/WhisperLiveTranscriber.h"

namespace tarrow {

WhisperLiveTranscriber::WhisperLiveTranscriber(std::unique_ptr<WhisperStreamer> streamer)
    : m_streamer(streamer.release())
{
}

WhisperLiveTranscriber::~WhisperLiveTranscriber()
{
    m_streamer->deleteLater();
}

void WhisperLiveTranscriber::start()
{
    m_streamer->startStreaming();
}

void WhisperLiveTranscriber::sendAudio(const AudioBuffer& buffer)
{
    m_streamer->sendAudio(buffer);
}

void WhisperLiveTranscriber::finish(bool waitForTranscript, Completion completion)
{
    if (waitForTranscript && m_streamer->state() == WhisperStreamer::State::streaming) {
        m_streamer->stopStreamingWithFlush(std::move(completion));
        return;
    }
    m_streamer->stopStreamingNoFlush();
    completion(std::nullopt);
}

} // namespace tarrow
