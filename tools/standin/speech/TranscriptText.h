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
// "I" and the names of days and months capitalised; numbers of 10 and more, amounts, percentages,
// clock times, dates and years in figures ("$50,000", "25 %", "3:30", "March 5, 2026"); a question
// mark where the sentence opens as a question does ("can you", "what is"), a full stop otherwise.
// No words give no sentences.
std::vector<TranscriptSegment> sentencesOf(const std::vector<RecognisedWord>& words,
                                           double sentencePause = kSentencePause);

// The user's own terms spelled and cased as the user wrote them wherever the text has them in
// other letter case or split into words: with the term "GitHub", "github" and "git hub" become
// "GitHub". A term matches whole words only, up to three of them; the longest match wins.
std::string withTerms(const std::string& text, const std::vector<std::string>& terms);

} // namespace tarrow::standin
