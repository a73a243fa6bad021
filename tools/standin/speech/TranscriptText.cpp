// From the decoder's lower-case words to sentences.
#include "TranscriptText.h"

#include <array>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

namespace tarrow::standin {

namespace {
// Proper nouns the dictionary writes in lower case (and the wake phrase's name). "may" and "march" are left
// out: as verbs they are far more common (a date still gets them: "march fifth" is "March 5").
constexpr std::array<std::string_view, 18> kNames = {
    "monday", "tuesday", "wednesday", "thursday", "friday",    "saturday", "sunday",   "january",  "february",
    "april",  "june",    "july",      "august",   "september", "october",  "november", "december", "tarrow"};
// Unlike kNames, all twelve months are here, "may" and "march" included: a month is only read as a
// date when a day number follows it.
constexpr std::array<std::string_view, 12> kMonths = {"january",   "february", "march",    "april",
                                                      "may",       "june",     "july",     "august",
                                                      "september", "october",  "november", "december"};

// The word without the dictionary's alternate-pronunciation mark; empty for what is no word:
// "<s>", "</s>", "<sil>" and the noise entries ("[NOISE]", "++BREATH++").
std::string spoken(const std::string& word)
{
    // Tokens opening with '<', '[' or '+' give an empty result, and sentencesOf drops every word
    // whose result is empty; an empty input word is dropped the same way.
    if (word.empty() || word[0] == '<' || word[0] == '[' || word[0] == '+') return {};
    std::string text = word;
    // The mark is cut only when the word also ends in ')', so "the(2)" becomes "the" and
    // everything from the first '(' on is removed.
    if (const auto open = text.find('('); open != std::string::npos && text.back() == ')') text.erase(open);
    return text;
}

bool capitalised(const std::string& word)
{
    // The prefix test also catches contractions such as "i'm" and "i'll", so their first letter is
    // raised too.
    if (word == "i" || word.rfind("i'", 0) == 0) return true;
    for (std::string_view name : kNames)
        if (word == name) return true;
    return false;
}

void capitalise(std::string& word)
{
    // Only the first byte changes; the cast keeps bytes above 127 from reaching toupper as
    // negative values.
    if (!word.empty()) word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
}

// --- Numbers as people write them ---------------------------------------------------------------

constexpr std::array<std::string_view, 20> kSmall = {
    "zero",     "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 20> kSmallOrdinal = {
    "zeroth",     "first",     "second",    "third",       "fourth",     "fifth",     "sixth",
    "seventh",    "eighth",    "ninth",     "tenth",       "eleventh",   "twelfth",   "thirteenth",
    "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth"};
constexpr std::array<std::string_view, 8> kTens = {"twenty", "thirty",  "forty",  "fifty",
                                                   "sixty",  "seventy", "eighty", "ninety"};
constexpr std::array<std::string_view, 8> kTensOrdinal = {
    "twentieth", "thirtieth", "fortieth", "fiftieth", "sixtieth", "seventieth", "eightieth", "ninetieth"};

// A linear search giving the word's position in the list, or -1 when it is absent; callers read
// the position as the word's value.
template <std::size_t N> int indexIn(const std::array<std::string_view, N>& list, const std::string& word)
{
    for (std::size_t i = 0; i < N; ++i)
        if (list[i] == word) return int(i);
    return -1;
}

// A run of number words read as one number: "fifty thousand", "one hundred and five",
// "twenty first", "two point five".
struct Number
{
    long long value = 0;
    // Counts every word consumed, including an inner "and", the "point" and the digits after it.
    std::size_t length = 0; // words taken
    bool ordinal = false;
    bool scaled = false;   // has "hundred", "thousand", ...
    std::string decimals;  // digits after "point"
    // Set only for numbers without a scale or ordinal that end on a tens word or a tens word plus
    // unit: "thirty" and "forty five" qualify, "five", "twelve" and "one hundred" do not.
    bool tensOnly = false; // a lone "twenty" ... "ninety", or one with its unit: a clock's minutes
};

// Reads greedily from w[i]: "one hundred and five" runs one (group 1), hundred (100), and (kept,
// since "five" follows), five (105), giving 105 in 4 words; "fifty thousand" moves 50 times 1000
// into total, giving 50000.
std::optional<Number> numberAt(const std::vector<std::string>& w, std::size_t i)
{
    // The kind of the last word taken decides what may follow it; None also marks that no number
    // word was found yet.
    enum class Last { None, Unit, Teen, Tens, TensUnit, Hundred, Scale };
    Last last = Last::None;
    // group holds the part below the current scale; total holds finished scale parts; lastScale
    // makes each scale smaller than the one before it, so "one thousand two million" stops at
    // "million".
    long long total = 0, group = 0, lastScale = 0;
    Number n;
    std::size_t j = i;
    // A unit, teen or tens word may open a group only at the start or right after "hundred" or a
    // scale word.
    const auto startsGroup = [&] {
        return last == Last::None || last == Last::Hundred || last == Last::Scale;
    };
    for (; j < w.size(); ++j) {
        const std::string& word = w[j];
        if (int k = indexIn(kSmall, word); k >= 0) {
            // "twenty five" adds 5 to 20; "five five" stops at the second "five" because a unit
            // cannot follow a unit, so the two are read as separate numbers.
            if (k >= 1 && k <= 9 && last == Last::Tens) {
                group += k;
                last = Last::TensUnit;
            } else if (startsGroup()) {
                group += k;
                last = k <= 9 ? Last::Unit : Last::Teen;
            } else {
                break;
            }
            continue;
        }
        // "zeroth" is excluded by k >= 1. An ordinal always ends the number: it is consumed when
        // allowed ("twenty first" gives 21), otherwise left for the next read.
        if (int k = indexIn(kSmallOrdinal, word); k >= 0 && k >= 1) {
            if ((k <= 9 && last == Last::Tens) || startsGroup()) {
                group += k;
                n.ordinal = true;
                ++j;
            }
            break;
        }
        if (int k = indexIn(kTens, word); k >= 0) {
            if (!startsGroup()) break;
            // Position 0 is "twenty", so the value is 20 plus ten per position: "ninety" at 7
            // gives 90.
            group += 20 + 10 * k;
            last = Last::Tens;
            continue;
        }
        if (int k = indexIn(kTensOrdinal, word); k >= 0) {
            if (startsGroup()) {
                group += 20 + 10 * k;
                n.ordinal = true;
                ++j;
            }
            break;
        }
        if (word == "hundred") {
            // "hundred" needs a group of 1 to 99 before it: "twenty five hundred" gives 2500,
            // while a lone "hundred" or "two thousand hundred" ends the number.
            if (group <= 0 || group >= 100 || group % 100 == 0) break;
            group *= 100;
            last = Last::Hundred;
            n.scaled = true;
            continue;
        }
        const long long scale = word == "thousand"  ? 1000LL
                                : word == "million" ? 1000000LL
                                : word == "billion" ? 1000000000LL
                                                    : 0;
        if (scale) {
            // A scale word needs a non-zero group before it and must be smaller than the previous
            // scale; "two hundred thousand" turns group 200 into 200000.
            if (group <= 0 || (lastScale && scale >= lastScale)) break;
            total += group * scale;
            group = 0;
            lastScale = scale;
            last = Last::Scale;
            n.scaled = true;
            continue;
        }
        // "one hundred and five": "and" belongs to the number only when a number follows it.
        if (word == "and" && (last == Last::Hundred || last == Last::Scale) && j + 1 < w.size() &&
            (indexIn(kSmall, w[j + 1]) > 0 || indexIn(kTens, w[j + 1]) >= 0))
            continue;
        break;
    }
    // An ordinal leaves last at None, so ordinal is checked as well: a lone "first" is still a
    // number.
    if (last == Last::None && !n.ordinal) return std::nullopt;
    // A number never ends on "and"; if the last word taken was "and", it is handed back to the
    // text.
    if (j > i && w[j - 1] == "and") --j;
    n.value = total + group;
    n.length = j - i;
    n.tensOnly = !n.scaled && !n.ordinal && (last == Last::Tens || last == Last::TensUnit);
    // "two point five"
    if (!n.ordinal && j + 1 < w.size() && w[j] == "point") {
        std::size_t k = j + 1;
        for (; k < w.size(); ++k) {
            const int d = w[k] == "oh" ? 0 : indexIn(kSmall, w[k]);
            if (d < 0 || d > 9) break;
            n.decimals += char('0' + d);
        }
        if (!n.decimals.empty()) n.length = k - i;
    }
    return n;
}

// Commas go in every three digits from the right: "50000" gets one at position 2, giving "50,000".
std::string grouped(long long value, bool commas)
{
    std::string digits = std::to_string(value);
    if (!commas) return digits;
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), ",");
    return digits;
}

std::string ordinalSuffix(long long value)
{
    // 11, 12 and 13 take "th" whatever their last digit, so 111 gives "111th" while 21 gives
    // "21st".
    const long long lastTwo = value % 100;
    if (lastTwo >= 11 && lastTwo <= 13) return "th";
    switch (value % 10) {
    case 1:
        return "st";
    case 2:
        return "nd";
    case 3:
        return "rd";
    default:
        return "th";
    }
}

// Two digits after a clock's hour or a year's century: "thirty", "forty five", "oh five", "twelve";
// the number and the words taken.
std::optional<std::pair<int, std::size_t>> twoDigitsAt(const std::vector<std::string>& w, std::size_t i)
{
    // The two digits are "oh" plus a unit (5 in two words), one teen word (12 in one word) or a
    // tens number ("forty five"); a plain unit such as "five" gives nothing, so "three five" is
    // not read as a time.
    if (i >= w.size()) return std::nullopt;
    if (w[i] == "oh" && i + 1 < w.size()) {
        const int k = indexIn(kSmall, w[i + 1]);
        if (k >= 1 && k <= 9) return std::make_pair(k, std::size_t(2));
        return std::nullopt;
    }
    const int teen = indexIn(kSmall, w[i]);
    if (teen >= 10) return std::make_pair(teen, std::size_t(1));
    const auto n = numberAt(w, i);
    // tensOnly also rejects "forty five thousand", because the scale marks the number as scaled.
    if (n && n->tensOnly) return std::make_pair(int(n->value), n->length);
    return std::nullopt;
}

std::optional<std::pair<int, std::size_t>> minutesAt(const std::vector<std::string>& w, std::size_t i)
{
    const auto minutes = twoDigitsAt(w, i);
    // Values of 60 and above are turned down, so "three seventy" is not read as a clock time.
    return minutes && minutes->first < 60 ? minutes : std::nullopt;
}

// "a m" / "p m" / "am" / "pm" / "a.m." after a time: the written form and the words taken.
std::optional<std::pair<std::string, std::size_t>> meridiemAt(const std::vector<std::string>& w,
                                                              std::size_t i)
{
    if (i >= w.size()) return std::nullopt;
    if (w[i] == "a.m." || w[i] == "am") return std::make_pair(std::string("a.m."), std::size_t(1));
    if (w[i] == "p.m." || w[i] == "pm") return std::make_pair(std::string("p.m."), std::size_t(1));
    // The spoken letters are joined into the written form: "p m" gives "p.m.", two words taken.
    if (i + 1 < w.size() && w[i + 1] == "m" && (w[i] == "a" || w[i] == "p"))
        return std::make_pair(w[i] + ".m.", std::size_t(2));
    return std::nullopt;
}

// A year after a date: "twenty twenty six", "nineteen ninety nine", "two thousand and five".
std::optional<std::pair<long long, std::size_t>> yearAt(const std::vector<std::string>& w, std::size_t i)
{
    // "two thousand and five" is read whole as 2005 and accepted because it lies in 1000 to 2199.
    const auto first = numberAt(w, i);
    if (!first || first->ordinal || !first->decimals.empty()) return std::nullopt;
    if (first->value >= 1000 && first->value <= 2199) return std::make_pair(first->value, first->length);
    // Otherwise the first number must be an unscaled century from 10 to 21: in "nineteen ninety
    // nine", numberAt stops at 19 because a tens word cannot follow a teen, and the following
    // "ninety nine" makes 1999.
    if (first->scaled || first->value < 10 || first->value > 21) return std::nullopt;
    // The century is multiplied by 100 and the two digits added: "twenty twenty six" gives 20 *
    // 100 + 26 = 2026, and "nineteen oh five" gives 1905.
    if (const auto rest = twoDigitsAt(w, i + first->length); rest && (rest->first >= 10 || rest->second == 2))
        return std::make_pair(first->value * 100 + rest->first, first->length + rest->second);
    return std::nullopt;
}

// The sentence's words with numbers, amounts, percentages, times and dates written as people
// write them. Words that are part of nothing of these stay as they are.
std::vector<std::string> written(const std::vector<std::string>& w)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < w.size();) {
        // A date: "march fifth", "december twenty first twenty twenty six".
        if (int month = indexIn(kMonths, w[i]); month >= 0) {
            const auto day = numberAt(w, i + 1);
            if (day && !day->scaled && day->decimals.empty() && day->value >= 1 && day->value <= 31 &&
                (day->ordinal || w[i] != "may")) {
                std::string date = std::string(kMonths[std::size_t(month)]);
                capitalise(date);
                date += " " + std::to_string(day->value);
                std::size_t next = i + 1 + day->length;
                if (const auto year = yearAt(w, next)) {
                    date += ", " + std::to_string(year->first);
                    next += year->second;
                }
                out.push_back(date);
                i = next;
                continue;
            }
        }
        const auto n = numberAt(w, i);
        if (!n) {
            out.push_back(w[i]);
            ++i;
            continue;
        }
        std::size_t next = i + n->length;
        // Commas only from 10000 up: 5000 stays "5000", 50000 becomes "50,000".
        const std::string digits =
            grouped(n->value, n->value >= 10000) + (n->decimals.empty() ? "" : "." + n->decimals);
        const auto follows = [&](std::string_view word) { return next < w.size() && w[next] == word; };
        if (n->ordinal) {
            // Ordinals below 10 keep their word ("first"); from 10 on they are written in figures,
            // as in "21st".
            out.push_back(n->value >= 10 ? std::to_string(n->value) + ordinalSuffix(n->value) : w[i]);
        } else if (follows("percent")) {
            out.push_back(digits + " %");
            ++next;
        } else if (follows("dollars") || follows("dollar")) {
            std::string amount =
                "$" + grouped(n->value, n->value >= 1000) + (n->decimals.empty() ? "" : "." + n->decimals);
            ++next;
            // "... dollars and twenty five cents"
            if (n->decimals.empty() && follows("and")) {
                const auto cents = numberAt(w, next + 1);
                if (cents && !cents->ordinal && cents->value < 100 && cents->decimals.empty() &&
                    next + 1 + cents->length < w.size() && w[next + 1 + cents->length] == "cents") {
                    amount += "." + std::string(cents->value < 10 ? "0" : "") + std::to_string(cents->value);
                    next += 2 + cents->length;
                }
            }
            out.push_back(amount);
        } else if (n->length == 1 && n->value >= 1 && n->value <= 12 && n->decimals.empty() &&
                   (minutesAt(w, next) || follows("o'clock") || meridiemAt(w, next))) {
            // A clock time: "three thirty", "ten oh five p m", "seven o'clock".
            std::string time = std::to_string(n->value);
            if (const auto minutes = minutesAt(w, next)) {
                time += ":" + std::string(minutes->first < 10 ? "0" : "") + std::to_string(minutes->first);
                next += minutes->second;
            }
            if (follows("o'clock")) {
                time += " o'clock";
                ++next;
            } else if (const auto meridiem = meridiemAt(w, next)) {
                time += " " + meridiem->first;
                next += meridiem->second;
            }
            out.push_back(time);
        } else if (const auto year = yearAt(w, i);
                   year && n->length == 1 && n->value >= 13 && year->second > 1) {
            out.push_back(std::to_string(year->first)); // "twenty twenty six", "nineteen ninety nine"
            next = i + year->second;
        } else if (n->value < 10 && n->decimals.empty() && n->length == 1) {
            // Zero to nine alone stay words ("three apples"); with decimals or more words they
            // fall through to figures.
            out.push_back(w[i]); // one to nine stay words in running text
        } else {
            out.push_back(digits);
        }
        // Every branch has set next past the words it consumed, so no word is read twice.
        i = next;
    }
    return out;
}

// Words a question opens with: an auxiliary before its subject ("can you", "is it"), or a
// question word before a verb or a noun it asks about ("what is", "how much").
constexpr std::array<std::string_view, 29> kAuxiliaries = {
    "is",     "are",   "am",      "was",    "were",  "do",    "does",     "did",       "can",     "could",
    "will",   "would", "should",  "shall",  "may",   "might", "have",     "has",       "had",     "isn't",
    "aren't", "don't", "doesn't", "didn't", "can't", "won't", "wouldn't", "shouldn't", "couldn't"};
constexpr std::array<std::string_view, 22> kSubjects = {
    "you",   "i",   "we", "they", "he",  "she", "it",  "there", "this",   "that",    "these",
    "those", "the", "my", "your", "our", "his", "her", "their", "anyone", "someone", "anybody"};
constexpr std::array<std::string_view, 7> kQuestionWords = {"what", "where", "when", "why",
                                                            "who",  "which", "how"};
constexpr std::array<std::string_view, 9> kAskedAbout = {"much", "many", "long",  "often", "far",
                                                         "time", "kind", "about", "old"};

constexpr std::array<std::string_view, 8> kPeople = {"you",    "i",       "we",      "they",
                                                     "anyone", "someone", "anybody", "somebody"};

// Fewer than two words is never a question. "do you" asks, while "do it now" commands because "it"
// is not among kPeople. "what is" and "how much" ask, and so does a question word followed by a
// separate "'s".
bool asks(const std::vector<std::string>& w)
{
    if (w.size() < 2) return false;
    // "do it now", "have the report ready": before anything but a person these two command.
    if (w[0] == "do" || w[0] == "have") return indexIn(kPeople, w[1]) >= 0;
    if (indexIn(kAuxiliaries, w[0]) >= 0) return indexIn(kSubjects, w[1]) >= 0;
    if (indexIn(kQuestionWords, w[0]) >= 0)
        return indexIn(kAuxiliaries, w[1]) >= 0 || indexIn(kAskedAbout, w[1]) >= 0 || w[1] == "'s";
    return false;
}

// The range must hold at least one word, as its first start and last end are read. asks sees the
// words before they are rewritten, so figures do not hide an opening auxiliary.
TranscriptSegment sentence(std::vector<RecognisedWord>::const_iterator from,
                           std::vector<RecognisedWord>::const_iterator to)
{
    TranscriptSegment out;
    out.start = from->start;
    out.end = (to - 1)->end;
    std::vector<std::string> words;
    for (auto it = from; it != to; ++it)
        words.push_back(it->word);
    const bool question = asks(words);
    for (std::string word : written(words)) {
        // A word is capitalised when it opens the sentence or is "I" or a listed name; dates come
        // out of written already capitalised.
        if (out.text.empty() || capitalised(word)) capitalise(word);
        if (!out.text.empty()) out.text += ' ';
        out.text += word;
    }
    if (question)
        out.text += '?';
    else if (out.text.back() != '.') // "p.m." ends a sentence with its own stop
        out.text += '.';
    return out;
}
} // namespace

// A new sentence starts where the silence between one word's end and the next word's start reaches
// sentencePause: with 0.8, an end at 2.0 and a start at 2.9 leave 0.9, so they split.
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
    // The last run has no pause after it, so it is closed here; with no kept words nothing is
    // added.
    if (first != kept.cend()) sentences.push_back(sentence(first, kept.cend()));
    return sentences;
}

namespace {
// A term's letters and digits in lower case: what the spoken words must spell.
std::string folded(std::string_view text)
{
    std::string out;
    // "Git-Hub 2" folds to "github2"; punctuation and spaces are dropped.
    for (unsigned char c : text)
        if (std::isalnum(c)) out += char(std::tolower(c));
    return out;
}

bool isWordCharacter(unsigned char c)
{
    // Bytes from 0x80 up count as word characters, so letters in multi-byte UTF-8 are never
    // stripped as punctuation.
    return std::isalnum(c) || c == '\'' || c >= 0x80;
}
} // namespace

std::string withTerms(const std::string& text, const std::vector<std::string>& terms)
{
    std::vector<std::pair<std::string, std::string>> byLetters; // folded, as written
    // Terms folding to fewer than two characters are dropped and never replace anything.
    for (const std::string& term : terms)
        if (std::string key = folded(term); key.size() >= 2) byLetters.emplace_back(std::move(key), term);
    if (byLetters.empty()) return text;

    // The text as words, each with the punctuation before and after it.
    struct Word
    {
        // "(github)," splits into before "(", core "github" and after "),"; space keeps the exact
        // run of spaces that follows, so unmatched words are rebuilt unchanged.
        std::string before, core, after, space;
    };
    std::vector<Word> words;
    for (std::size_t at = 0; at < text.size();) {
        Word w;
        const std::size_t end = std::min(text.find(' ', at), text.size());
        std::string token = text.substr(at, end - at);
        std::size_t first = 0, last = token.size();
        while (first < last && !isWordCharacter(static_cast<unsigned char>(token[first])))
            ++first;
        while (last > first && !isWordCharacter(static_cast<unsigned char>(token[last - 1])))
            --last;
        w.before = token.substr(0, first);
        w.core = token.substr(first, last - first);
        w.after = token.substr(last);
        at = end;
        while (at < text.size() && text[at] == ' ')
            w.space += text[at++];
        words.push_back(std::move(w));
    }

    std::string out;
    for (std::size_t i = 0; i < words.size();) {
        std::size_t taken = 0;
        const std::string* match = nullptr;
        std::string joined;
        // Up to three words are joined while no punctuation lies between them; each longer match
        // overwrites the shorter, so "git hub" matches "GitHub" with two words taken. With equal
        // keys, the term listed last wins.
        for (std::size_t n = 1; n <= 3 && i + n <= words.size(); ++n) {
            const Word& w = words[i + n - 1];
            if (w.core.empty() || (n > 1 && (!words[i + n - 2].after.empty() || !w.before.empty()))) break;
            joined += folded(w.core);
            for (const auto& [key, term] : byLetters)
                if (key == joined) {
                    match = &term;
                    taken = n;
                }
        }
        if (!match) {
            const Word& w = words[i];
            out += w.before + w.core + w.after + w.space;
            ++i;
            continue;
        }
        // The first word's leading and the last word's trailing punctuation and spacing are kept:
        // "(git hub)." becomes "(GitHub).".
        out += words[i].before + *match + words[i + taken - 1].after + words[i + taken - 1].space;
        i += taken;
    }
    return out;
}

} // namespace tarrow::standin
