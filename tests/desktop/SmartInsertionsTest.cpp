// Adapting dictated text to the text around the caret, and reading that text from the field.
#include "desktop/SmartInsertions.h"
#include "DesktopTestSupport.h"
#include "platform/foundation/Logger.h"

#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

TEST(SmartInsertionsAdapt, AdaptsSpacingCaseAndFullStopToContext)
{
    struct Case
    {
        const char* text;
        const char* before;
        const char* after;
        const char* expected;
    };
    // Text that is only whitespace adapts to an empty string, whatever surrounds it.
    const Case cases[] = {
        {"   ", "abc", "def", ""},
        {"Hello world.", "", "", "Hello world."},
        {"  Hello world.\n", " ", "\n", "Hello world."},
        {"Hello world.", "I said", "", " hello world. "},
        {"Hello world.", "Done.", "", " Hello world. "},
        {"Hello world.", "Done. ", "", "Hello world. "},
        {"Hello.", "", "world", "Hello "},
        {"Hello.", "x", " Next", " hello."},
        {"I think so.", "Well,", "", " I think so. "},
        {"I'm here.", "so", "", " I'm here. "},
        {"Hello.", "line\n", "", "Hello. "},
        {"Hello.", "abc", "\nmore", "Hello."},
        {"Hello.", "abc", "more", " hello "},
        {"Hello.", "abc", ". And", " hello"},
        {"Hello!", "abc", "  42 apples", " hello"},
        {"Ébène.", "le mot", "", " ébène. "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SmartInsertions::adaptToContext(QString::fromUtf8(c.text), QString::fromUtf8(c.before),
                                                  QString::fromUtf8(c.after)),
                  QString::fromUtf8(c.expected))
            << "text '" << c.text << "' before '" << c.before << "' after '" << c.after << "'";
    }
}

TEST(SmartInsertionsAdapt, CleanTextDropsSymbolsAndInvisibleCharacters)
{
    LogCapture log;
    // The emoji is dropped without the zero-width warning, which is logged only for invisible
    // characters.
    EXPECT_EQ(SmartInsertions::cleanText(QString::fromUtf8("abc😀")), "abc");
    EXPECT_FALSE(log.contains("zero-width"));
    // The zero-width space and joiner are removed and logged, while punctuation, accented letters,
    // $ and the newline are kept.
    EXPECT_EQ(SmartInsertions::cleanText(QString::fromUtf8("a\u200Bb\u200Dc, déjà-vu $5\n")),
              QString::fromUtf8("abc, déjà-vu $5\n"));
    EXPECT_TRUE(log.contains("⚠️ Found zero-width characters in text!"));
}

TEST(SmartInsertionsAdapt, LineBreakCountCountsLoneBreaksOnly)
{
    // A lone \n and a lone \r count as one each, but the \r\n pair does not count, so the total is
    // 2.
    EXPECT_EQ(SmartInsertions::lineBreakCount("a\nb\rc\r\nd"), 2);
    EXPECT_EQ(SmartInsertions::lineBreakCount("plain"), 0);
}

class TextAroundCaretTest : public ::testing::Test
{
protected:
    VirtualClock clock;
    AXGuard guard{clock};
    SimAccessibility ax;
    AXUIHelpers ui{ax, guard};

    // Each call reloads notes.json with its field element replaced, then waits in real time for
    // the caret text.
    SmartInsertions::Around around(const Json& field)
    {
        Json fixture = axFixture("notes.json");
        fixture["elements"]["field"] = field;
        ax.load(fixture);
        return finish(SmartInsertions::textBeforeCaret(ui));
    }
    // The range is [location, length]; a null range leaves out AXSelectedTextRange altogether.
    static Json field(const char* value, Json range)
    {
        Json f = {{"AXRole", "AXTextArea"}, {"AXValue", value}};
        if (!range.is_null()) f["AXSelectedTextRange"] = {{"range", range}};
        return f;
    }
};

TEST_F(TextAroundCaretTest, SplitsAtCaretAndLeavesSelectionOut)
{
    using Around = SmartInsertions::Around;
    // (2, 0) splits after "ab", (1, 1) selects "b", which lands in neither side, and (9, 0) is
    // clamped to the end.
    EXPECT_EQ(around(field("abc", {2, 0})), Around("ab", "c"));
    EXPECT_EQ(around(field("abc", {1, 1})), Around("a", "c"));
    EXPECT_EQ(around(field("abc", {-3, 1})), Around("", "abc")) << "a negative location counts as 0";
    EXPECT_EQ(around(field("abc", {9, 0})), Around("abc", ""));
    EXPECT_EQ(around(field("abc\xF0\x9F\x98\x80", {4, 0})), Around("abc", ""))
        << "the emoji is in neither side";
    // The range counts the field's own characters, the emoji (with its skin tone) among them.
    EXPECT_EQ(around(field("emoji \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD zAB", {10, 0})), Around("emoji  zA", "B"));
    EXPECT_EQ(around(field("\xF0\x9F\x91\x8D a\xF0\x9F\x91\x8D b", {3, 1})), Around(" a", " b"));
}

TEST_F(TextAroundCaretTest, UnreadableFieldsGiveEmptyOrWholeValue)
{
    LogCapture log;
    using Around = SmartInsertions::Around;
    // A non-text role gives an empty pair even with a value and a range, and a field with no
    // AXValue gives an empty pair too. A field without a range gives the whole value as the before
    // part, and both log lines are written.
    Json button = field("OK", {1, 0});
    button["AXRole"] = "AXButton";
    EXPECT_EQ(around(button), Around());
    EXPECT_EQ(around(Json{{"AXRole", "AXTextField"}}), Around()) << "no value";
    EXPECT_EQ(around(field("abc", nullptr)), Around("abc", ""));
    EXPECT_TRUE(log.contains("Could not get cursor position!"));
    EXPECT_TRUE(log.contains("Getting cursor before and after."));
}

TEST_F(TextAroundCaretTest, CaretMismatchAfterLineBreaksShiftsCharactersToBefore)
{
    using Around = SmartInsertions::Around;
    // The field counts its line breaks differently: the character it reports before the caret
    // is not the one at that place in the value, so one character per line break moves over.
    Json shifted = field("a\nbcd", {2, 0});
    // Here AXStringForRange answers "x" rather than the "\n" at the caret's place in the value, so
    // one character per line break moves to before: "a\nb" and "cd". Without that answer the split
    // stays at 2.
    shifted["params"] = {{"AXStringForRange", "x"}};
    EXPECT_EQ(around(shifted), Around("a\nb", "cd"));

    Json agreeing = field("a\nbcd", {2, 0});
    EXPECT_EQ(around(agreeing), Around("a\n", "bcd"));
}

} // namespace
