// The result stage's text rules: clean-up, formatting, dictionary replacements, script conversion.
#include "pipeline/ResultManager.h"

#include <gtest/gtest.h>

using namespace tarrow;

TEST(ResultCleanUpTest, RemovesAnnotationsAndStraySpacingButKeepsLineBreaks)
{
    const std::pair<QString, QString> cases[] = {
        {"I think *coughs* we should go", "I think we should go"},
        {"Hello ,world  .  Fine !", "Hello,world. Fine!"},
        {"  \t padded text \t ", "padded text"},
        {"a    b", "a b"},
        {"\nline one\nline two\n", "\nline one\nline two\n"},
        {"*laughs*", ""},
        {"wait ; then : go ?", "wait; then: go?"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ResultManager::cleanUp(in), out) << in.toStdString();
}

TEST(ResultCleanUpTest, NormalisesTagsDashesAndCommasInOrder)
{
    const std::pair<QString, QString> cases[] = {
        {"<output>Hello there", "Hello there"},
        {"Done<output/>", "Done/>"}, // "<output" goes before the longer tag is tried
        {"one \u2014 two", "one, two"},
        {"one\n\u2014\ntwo", "one, two"},
        {"a,,, b", "a, b"},
        {"really,.", "really."},
        {"wow,!", "wow!"},
        {"x \t  y", "x y"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ResultManager::normalizeFormatting(in), out) << in.toStdString();
}

TEST(ResultReplacementTest, WholeWordsAnyCasePersonalFirstDisabledSkippedLiteralText)
{
    auto item = [](QString term, QString replacement, bool enabled = true) {
        GlossaryItem g;
        g.term = std::move(term);
        g.replacementTerm = std::move(replacement);
        g.isReplacement = true;
        g.isEnabled = enabled;
        return g;
    };
    const std::vector<GlossaryItem> personal = {item("tarrow", "Tarrow"), item("k8s", "Kubernetes"),
                                                item("off", "ON", false), item("cost", "$1 each")};
    const QMap<QString, QString> team = {{"tarrow", "TEAM"}, {"acme", "ACME Inc."}};

    const std::pair<QString, QString> cases[] = {
        {"TARROW and tarrowing", "Tarrow and tarrowing"},
        {"run K8S now", "run Kubernetes now"},
        {"acme rocks", "ACME Inc. rocks"},
        {"switch off", "switch off"},
        {"the cost", "the $1 each"},
        {"a.b (tarrow)", "a.b (Tarrow)"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ResultManager::applyReplacements(in, personal, team), out) << in.toStdString();
    EXPECT_EQ(ResultManager::applyReplacements("same", {}, {}), "same");
}

// A term matches where no letter, mark, decimal digit or connector touches it on either side, in
// any case, also when the term itself begins or ends with punctuation.
TEST(ResultReplacementTest, WholeTermBoundariesForPunctuationCaseAndNonAsciiLetters)
{
    struct Case
    {
        const char* term;
        const char* replacement;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        // Punctuation at the term's edges.
        {"c++", "C++", "I write c++, and C++ daily", "I write C++, and C++ daily"},
        {"e.g.", "for example", "see e.g. this", "see for example this"},
        {".net", ".NET", "use .net now", "use .NET now"},
        {".net", ".NET", "see foo.net", "see foo.net"},
        {"dr.", "Doctor", "Dr. Smith", "Doctor Smith"},
        {"a-b", "AB", "a-b a-bc (a-b)", "AB a-bc (AB)"},
        {"€", "euro", "5€ and €", "5€ and euro"},
        // Letter case, also beyond ASCII.
        {"école", "school", "ÉCOLE, École, écoles", "school, school, écoles"},
        {"über", "over", "Übermensch ÜBER", "Übermensch over"},
        // A combining accent is part of the word: "cafe" plus U+0301 is not "cafe".
        {"cafe", "CAFE", "cafe\u0301 cafe", "cafe\u0301 CAFE"},
        {"naïve", "naive", "naïve naïveté", "naive naïveté"},
        {"x", "y", "x_1 x2 x\u00b2 x", "x_1 x2 y\u00b2 y"},
        {"日本", "Japan", "日本語 日本", "日本語 Japan"},
        {"new york", "NYC", "New York City, new yorker", "NYC City, new yorker"},
    };
    for (const Case& c : cases) {
        GlossaryItem item;
        item.term = QString::fromUtf8(c.term);
        item.replacementTerm = QString::fromUtf8(c.replacement);
        item.isReplacement = true;
        item.isEnabled = true;
        const QString in = QString::fromUtf8(c.in);
        const QString out = QString::fromUtf8(c.out);
        EXPECT_EQ(ResultManager::applyReplacements(in, {item}, {}), out) << c.term << " in " << c.in;
    }
}

// One pass over the text: a replacement is never searched again, neither for its own term nor for
// another's, and where terms overlap the longest that matches wins.
TEST(ResultReplacementTest, ReplacementsNeverChainAndTheLongestTermWins)
{
    const QMap<QString, QString> team = {{"new york", "NYC"}, {"york", "York"}, {"js", "js js"},
                                         {"cat", "dog"},      {"dog", "bird"},  {"new", "brand-new"}};
    const std::pair<QString, QString> cases[] = {
        {"My cat sleeps.", "My dog sleeps."},
        {"dog and cat", "bird and dog"},
        {"new york and york", "NYC and York"},
        {"new yorker, new", "brand-new yorker, brand-new"},
        {"js", "js js"},
        {"CAT-dog", "dog-bird"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ResultManager::applyReplacements(in, {}, team), out) << in.toStdString();
}

TEST(ResultScriptTest, TraditionalChineseBecomesSimplifiedOnlyWhereThereIsHan)
{
    EXPECT_EQ(ResultManager::toSimplifiedChinese(QStringLiteral("漢語 test")), QStringLiteral("汉语 test"));
    EXPECT_EQ(ResultManager::toSimplifiedChinese(QStringLiteral("plain text")), QStringLiteral("plain text"));
}
