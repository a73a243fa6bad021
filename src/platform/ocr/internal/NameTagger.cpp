#include "platform/ocr/internal/NameTagger.h"

#include <QSet>

namespace tarrow::nametagger {

namespace {

// Capitalised words that are not names (or not on their own).
const QSet<QString>& stopWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* w :
             {"I",         "A",         "An",       "The",       "And",      "Or",        "But",
              "Nor",       "So",        "Yet",      "If",        "Then",     "Than",      "When",
              "Where",     "While",     "What",     "Which",     "Who",      "Whom",      "Whose",
              "Why",       "How",       "In",       "On",        "At",       "To",        "For",
              "Of",        "With",      "Without",  "By",        "From",     "Into",      "Onto",
              "About",     "After",     "Before",   "Over",      "Under",    "Up",        "Down",
              "Out",       "Off",       "As",       "This",      "That",     "These",     "Those",
              "There",     "Here",      "It",       "Its",       "It's",     "He",        "She",
              "We",        "You",       "They",     "Me",        "Him",      "Us",        "Them",
              "My",        "Your",      "Our",      "His",       "Her",      "Their",     "Is",
              "Are",       "Was",       "Were",     "Be",        "Been",     "Am",        "Do",
              "Does",      "Did",       "Have",     "Has",       "Had",      "Will",      "Would",
              "Can",       "Could",     "Should",   "May",       "Might",    "Must",      "Shall",
              "Not",       "No",        "Yes",      "Ok",        "Okay",     "All",       "Any",
              "Some",      "Each",      "Every",    "New",       "Hi",       "Hello",     "Hey",
              "Dear",      "Thanks",    "Thank",    "Please",    "Best",     "Regards",   "Cheers",
              "Sincerely", "Today",     "Tomorrow", "Yesterday", "Other",    "OtherWord", "Monday",
              "Tuesday",   "Wednesday", "Thursday", "Friday",    "Saturday", "Sunday",    "January",
              "February",  "March",     "April",    "June",      "July",     "August",    "September",
              "October",   "November",  "December"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

bool isJoiner(QChar c) // inside a word: O'Brien, Jean-Luc
{
    return c == u'\'' || c == u'\u2019' || c == u'-';
}

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

struct Word
{
    qsizetype start;
    qsizetype end;
    bool sentenceStart;      // first word of the text, of a line, or after . ! ?
    bool joinedToPrevious;   // exactly one space or tab between it and the word before
    bool lastOnLine = false; // no further word before the next line break
};

QList<Word> words(const QString& text)
{
    QList<Word> out;
    bool sentenceStart = true;
    bool onlySpaceSince = false;
    int spacesSince = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (isWordChar(c)) {
            qsizetype end = i + 1;
            while (end < text.size() &&
                   (isWordChar(text[end]) ||
                    (isJoiner(text[end]) && end + 1 < text.size() && isWordChar(text[end + 1]))))
                ++end;
            // A run of blanks separates labels laid out apart ("Save        Save"), not the parts of one
            // name.
            out.append({i, end, sentenceStart, onlySpaceSince && spacesSince == 1});
            sentenceStart = false;
            onlySpaceSince = true;
            spacesSince = 0;
            i = end;
            continue;
        }
        const bool lineBreak = c == u'\n' || c == u'\r' || c == u'\u2029';
        if (lineBreak && !out.isEmpty()) out.back().lastOnLine = true;
        if (lineBreak || c == u'.' || c == u'!' || c == u'?') sentenceStart = true;
        if (!isHorizontalSpace(c)) onlySpaceSince = false;
        ++spacesSince;
        ++i;
    }
    if (!out.isEmpty()) out.back().lastOnLine = true;
    return out;
}

bool isCapitalised(QStringView word)
{
    if (word.isEmpty() || !word.front().isUpper()) return false;
    for (QChar c : word.mid(1))
        if (c.isLower()) return true; // all-capital words are mostly labels and shouting, not names
    return false;
}

} // namespace

QStringList nameTokens(const QString& text)
{
    QStringList tokens;
    const QList<Word> all = words(text);
    const auto wordAt = [&](qsizetype k) {
        return QStringView(text).mid(all[k].start, all[k].end - all[k].start);
    };
    qsizetype i = 0;
    while (i < all.size()) {
        if (!isCapitalised(wordAt(i))) {
            ++i;
            continue;
        }
        qsizetype runEnd = i;
        while (runEnd + 1 < all.size() && all[runEnd + 1].joinedToPrevious &&
               isCapitalised(wordAt(runEnd + 1)))
            ++runEnd;
        qsizetype first = i;
        qsizetype last = runEnd;
        i = runEnd + 1;
        // The first word of a sentence is capitalised anyway: alone it is no name, and before a name it
        // is mostly a verb or greeting ("Call Ida Berg"). A line of nothing but capitalised words is
        // kept whole: on screen that is a name or a heading.
        if (all[first].sentenceStart) {
            const bool wholeLine = all[last].lastOnLine && (first == 0 || all[first - 1].lastOnLine);
            if (!wholeLine || first == last) ++first;
        }
        while (first <= last && stopWords().contains(wordAt(first).toString()))
            ++first;
        while (last >= first && stopWords().contains(wordAt(last).toString()))
            --last;
        if (first <= last) tokens.append(text.mid(all[first].start, all[last].end - all[first].start));
    }
    return tokens;
}

} // namespace tarrow::nametagger
