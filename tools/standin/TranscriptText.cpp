// From the decoder's lower-case words to sentences.
#include "TranscriptText.h"

#include <array>
#include <cctype>
#include <string_view>

namespace tarrow::standin {

namespace {
// Proper nouns the dictionary writes in lower case. "may" and "march" are left out: as verbs they
// are far more common.
constexpr std::array<std::string_view, 17> kNames = {
    "monday", "tuesday", "wednesday", "thursday", "friday",    "saturday", "sunday",   "january", "february",
    "april",  "june",    "july",      "august",   "september", "october",  "november", "december"};

// The word without the dictionary's alternate-pronunciation mark; empty for what is no word:
// "<s>", "</s>", "<sil>" and the noise entries ("[NOISE]", "++BREATH++").
std::string spoken(const std::string& word)
{
    if (word.empty() || word[0] == '<' || word[0] == '[' || word[0] == '+') return {};
    std::string text = word;
    if (const auto open = text.find('('); open != std::string::npos && text.back() == ')') text.erase(open);
    return text;
}

bool capitalised(const std::string& word)
{
    if (word == "i" || word.rfind("i'", 0) == 0) return true;
    for (std::string_view name : kNames)
        if (word == name) return true;
    return false;
}

void capitalise(std::string& word)
{
    if (!word.empty()) word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
}

TranscriptSegment sentence(std::vector<RecognisedWord>::const_iterator from,
                           std::vector<RecognisedWord>::const_iterator to)
{
    TranscriptSegment out;
    out.start = from->start;
    out.end = (to - 1)->end;
    for (auto it = from; it != to; ++it) {
        std::string word = it->word;
        if (it == from || capitalised(word)) capitalise(word);
        if (!out.text.empty()) out.text += ' ';
        out.text += word;
    }
    out.text += '.';
    return out;
}
} // namespace

std::vector<TranscriptSegment> sentencesOf(const std::vector<RecognisedWord>& words, double sentencePause)
{
    std::vector<RecognisedWord> kept;
    for (const RecognisedWord& w : words)
        if (std::string text = spoken(w.word); !text.empty()) kept.push_back({text, w.start, w.end});

    std::vector<TranscriptSegment> sentences;
    auto first = kept.cbegin();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        if (it != first && it->start - (it - 1)->end >= sentencePause) {
            sentences.push_back(sentence(first, it));
            first = it;
        }
    }
    if (first != kept.cend()) sentences.push_back(sentence(first, kept.cend()));
    return sentences;
}

} // namespace tarrow::standin
