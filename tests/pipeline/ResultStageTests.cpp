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
    for (const auto& [in, out] : cases) EXPECT_EQ(ResultManager::cleanUp(in), out) << in.toStdString();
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

TEST(ResultScriptTest, TraditionalChineseBecomesSimplifiedOnlyWhereThereIsHan)
{
    EXPECT_EQ(ResultManager::toSimplifiedChinese(QStringLiteral("漢語 test")), QStringLiteral("汉语 test"));
    EXPECT_EQ(ResultManager::toSimplifiedChinese(QStringLiteral("plain text")), QStringLiteral("plain text"));
}
