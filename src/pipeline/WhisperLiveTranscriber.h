#pragma once

#include "audio/recording/LiveTranscriber.h"
#include "pipeline/WhisperStreamer.h"

#include <memory>

namespace tarrow {

// The streaming recogniser behind the capture front end's live-transcriber seam. The streamer is
// a main-thread object: it is deleted there, whichever thread lets go of the last reference.
class WhisperLiveTranscriber final : public LiveTranscriber
{
public:
    explicit WhisperLiveTranscriber(std::unique_ptr<WhisperStreamer> streamer);
    ~WhisperLiveTranscriber() override;

    void start() override;
    void sendAudio(const AudioBuffer& buffer) override;
    void finish(bool waitForTranscript, Completion completion) override;

private:
    WhisperStreamer* m_streamer;
};

} // namespace tarrow
