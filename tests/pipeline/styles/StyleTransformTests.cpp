// The three writing-style transforms. Besides the ordinary cases these guard the places where a
// naive QString/QRegularExpression version goes wrong: "$" before one final line break, characters
// made of several code points (combining marks, emoji), and replacements that must not rescan.
#include "pipeline/styles/RegexPresets.h"
#include "pipeline/styles/StyleChoice.h"

#include <gtest/gtest.h>

using namespace tarrow;

namespace {

struct Case
{
    const char* input;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << '"' << c.input << '"';
}

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

const char* family =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // 1 character

class RemoveTrailingPunctuation : public testing::TestWithParam<Case>
{
};

TEST_P(RemoveTrailingPunctuation, DropsOnlyTheClosingRun)
{
    EXPECT_EQ(StyleChoice::removeTrailingPunctuation(u8(GetParam().input)), u8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveTrailingPunctuation,
    testing::Values(
        Case{"", ""}, Case{"See you then.", "See you then"}, Case{"Great!!!", "Great"},
        Case{"Really?!", "Really?"}, Case{"Wait... what?", "Wait... what?"}, Case{"Why. Not!?", "Why. Not!?"},
        Case{"Hi.. there.", "Hi.. there"}, Case{"Ok...!", "Ok"}, Case{"Done. ", "Done. "}, Case{"...", ""},
        // "$" also matches before exactly one final line break (CR LF is one).
        Case{"Done.\n", "Done\n"}, Case{"Done!\r\n", "Done\r\n"},
        Case{"Done.\xE2\x80\xA9", "Done\xE2\x80\xA9"}, Case{"Done.\n\n", "Done.\n\n"}, Case{"!\n!", "!\n"},
        // A full stop carrying a combining mark is another character.
        Case{"Ok.\xCC\x81", "Ok.\xCC\x81"},
        Case{"Hello \xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD!", "Hello \xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD"}));

class GenZStyle : public testing::TestWithParam<Case>
{
};

TEST_P(GenZStyle, AbbreviatesStripsAndLowers)
{
    EXPECT_EQ(RegexPresets::applyGenZStyle(u8(GetParam().input)), u8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GenZStyle,
    testing::Values(Case{"", ""}, Case{"By the way, I don't know. Let me know ASAP!", "btw idk. lmk asap"},
                    Case{"Not going to lie, it's great?!", "ngl it's great"},
                    Case{"I will let you know tomorrow.", "i will lyk tomorrow"},
                    // Only the lower-case "let you know" is abbreviated; dashes leave their spaces behind.
                    Case{"Let you know soon; thanks \xE2\x80\x94 see you.",
                         "let you know soon thanks  see you"},
                    Case{"From 9\xE2\x80\x93"
                         "5, ok",
                         "from 95 ok"},
                    Case{"for really", "frly"}, Case{"TO BE HONEST, In My Opinion", "tbh imo"},
                    Case{"As soon as possible. For your information: oh my GOD", "asap. fyi: omg"},
                    Case{"LMAO", "lmao"}, Case{"lmao", "lmao"}, Case{"LoL lol", "lol lol"},
                    Case{"Ready?", "ready"}, Case{"Be right back!\n", "brb\n"},
                    // Replaced text is not scanned again, occurrences do not overlap.
                    Case{"let me knowlet me know", "lmklmk"}, Case{"lolol", "lolol"},
                    // A phrase whose last letter carries a combining mark is not the phrase.
                    Case{"for real\xCC\x81", "for real\xCC\x81"},
                    // Case-insensitive search folds beyond ASCII: the Kelvin sign is a K.
                    Case{"LET ME \xE2\x84\xAANOW", "lmk"},
                    // Unicode lower-casing, full mapping: dotted capital I becomes i + combining dot.
                    Case{"\xC3\x89"
                         "COLE \xC4\xB0STANBUL",
                         "\xC3\xA9"
                         "cole i\xCC\x87stanbul"},
                    Case{"I don't know \xF0\x9F\xA4\xB7\xF0\x9F\x8F\xBD\xE2\x80\x8D\xE2\x99\x80\xEF\xB8\x8F!",
                         "idk \xF0\x9F\xA4\xB7\xF0\x9F\x8F\xBD\xE2\x80\x8D\xE2\x99\x80\xEF\xB8\x8F"}));

class ExcitedStyle : public testing::TestWithParam<Case>
{
};

TEST_P(ExcitedStyle, TurnsEnthusiasticFullStopsIntoExclamations)
{
    EXPECT_EQ(RegexPresets::applyExcitedStyle(u8(GetParam().input)), u8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExcitedStyle,
    testing::Values(Case{"", ""},
                    Case{"Thanks for the update. The numbers look great. See you tomorrow.",
                         "Thanks for the update! The numbers look great! See you tomorrow."},
                    Case{"Great. Great. Great. Great.", "Great! Great! Great. Great."},
                    Case{"That was great. Thanks", "That was great! Thanks"},
                    Case{"Thanks so much", "Thanks so much"},
                    Case{"Thanks for your help.", "Thanks for your help!"}, Case{"Thanks. ", "Thanks!"},
                    Case{"Wait... what", "Wait. what"}, Case{"...", ""},
                    Case{"Great price 3.50 today.", "Great price 3!50 today."}, Case{"Hi.\n", "Hi.\n"},
                    Case{"Thank you! See you.", "Thank you! See you!"},
                    Case{"GREAT news. ok.", "GREAT news! ok."},
                    // Blank pieces are space separators and tabs, not line breaks.
                    Case{"Great.\xC2\xA0\t", "Great!"},
                    // A full stop with a combining mark is not a split point.
                    Case{"Great.\xCC\x81 Great.", "Great.\xCC\x81 Great!"}));

TEST(ExcitedStyle, AllowanceCountsCharactersNotCodeUnits)
{
    // 32 characters but 102 UTF-16 code units: the allowance is 2, not 3.
    QString text = QStringLiteral("Great. Great. Great. ");
    for (int i = 0; i < 10; ++i)
        text += u8(family);
    text += u'.';
    ASSERT_GE(text.size(), 50);
    const QString out = RegexPresets::applyExcitedStyle(text);
    EXPECT_TRUE(out.startsWith(QStringLiteral("Great! Great! Great. "))) << qPrintable(out);
    EXPECT_TRUE(out.endsWith(u8(family) + u'.'));
}

TEST(ExcitedStyle, LongTextGetsFourExclamationsOnItsFirstSentences)
{
    QStringList sentences;
    for (int i = 1; i <= 8; ++i)
        sentences << QStringLiteral("Sentence %1 is simply great").arg(i);
    const QString text = sentences.join(QStringLiteral(". ")) + u'.';
    ASSERT_GE(text.size(), 150); // all ASCII: code units are characters
    const QString out = RegexPresets::applyExcitedStyle(text);
    EXPECT_EQ(out.count(u'!'), 4);
    EXPECT_EQ(out,
              QStringLiteral("Sentence 1 is simply great! Sentence 2 is simply great! Sentence 3 is simply "
                             "great! Sentence 4 is simply great! Sentence 5 is simply great. Sentence 6 is "
                             "simply great. Sentence 7 is simply great. Sentence 8 is simply great."));
}

TEST(ExcitedStyle, EnthusiasmWordsInTheirOrder)
{
    EXPECT_EQ(
        RegexPresets::enthusiasmWords(),
        QStringList({"thanks", "thank you", "amazing", "awesome", "incredible", "fantastic", "wonderful",
                     "perfect", "brilliant", "excellent", "great", "definitely", "absolutely", "totally"}));
}

} // namespace
