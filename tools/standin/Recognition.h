#pragma once

#include "SpeechRecognizer.h"
#include "TranscriptText.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarrow::standin {

// One recording's recognition on a leased decoder: 16 kHz mono samples go in as they come. The
// decoder's voice detection cuts the speech into utterances, and each is ended as soon as it
// falls silent, so the end of the recording only has the last one left to finish. Word times count
// from the first sample fed. Used from one thread at a time.
class Recognition
{
public:
    static constexpr int kSampleRate = 16000;

    explicit Recognition(SpeechRecognizer::Lease decoder);
    ~Recognition();
    Recognition(const Recognition&) = delete;
    Recognition& operator=(const Recognition&) = delete;

    void feed(const std::int16_t* samples, std::size_t count);
    // Ends the recognition; the words of the whole recording in order. Feeding after it does nothing.
    std::vector<RecognisedWord> finish();

private:
    void endUtterance();

    SpeechRecognizer::Lease m_decoder;
    double m_frameRate = 100;
    bool m_inUtterance = false;
    bool m_inSpeech = false;
    std::vector<RecognisedWord> m_words;
};

} // namespace tarrow::standin
