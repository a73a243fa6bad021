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
        WhisperStreamer* streamer = m_streamer;
        m_streamer->stopStreamingWithFlush(
            [streamer, completion = std::move(completion)](std::optional<QString> text) {
                // Only the service's own answer to the flush says that nothing was said: a wait that ran
                // out before any words came is no answer at all.
                if (text && text->isEmpty() && !streamer->flushAnswered()) text.reset();
                completion(std::move(text));
            });
        return;
    }
    m_streamer->stopStreamingNoFlush();
    completion(std::nullopt);
}

} // namespace tarrow
