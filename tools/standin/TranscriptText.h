#pragma once

#include <string>
#include <vector>

namespace tarrow::standin {

// One word as the decoder gave it, with its times in seconds from the start of the recording.
struct RecognisedWord
{
    std::string word;
    double start = 0;
    double end = 0;
};

// One sentence of a transcript: what a segment of the speech service's reply carries.
struct TranscriptSegment
{
    std::string text;
    double start = 0;
    double end = 0;
};

// The decoder knows no punctuation: a pause at least this long (seconds) ends a sentence.
constexpr double kSentencePause = 0.8;

// The decoder's words written as a dictation service writes them: silences, noises and fillers
// dropped, alternate-pronunciation marks ("the(2)") removed, each sentence starting with a capital,
// "I" and the names of days and months capitalised, and a full stop at the end. No words give no
// sentences.
std::vector<TranscriptSegment> sentencesOf(const std::vector<RecognisedWord>& words,
                                           double sentencePause = kSentencePause);

} // namespace tarrow::standin
