// The logic behind the shared controls: colours from hex text, compact counts, URL query maps and
// the level meter's active bar count.
#include "models/ColorFromHex.h"
#include "ui/components/CompactCountText.h"
#include "ui/components/LevelMeter.h"
#include "ui/components/QueryItems.h"
#include "ui/components/ViewUtilities.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tarrow;

namespace {

// One row of the colour table: the input text and the channel values expected from it, each
// 0..255, alpha included.
struct HexCase
{
    const char* text;
    int r, g, b, a;
};

// Google Test finds this overload by argument-dependent lookup and uses it to print a parameter in
// failure output; the quotes make blank and empty inputs visible.
void PrintTo(const HexCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ColorFromHexTest : public ::testing::TestWithParam<HexCase>
{
};

// Each channel gets its own check, so a failure names the channel that is wrong. For example,
// "80FF0000" has eight characters, so its first pair is alpha: 0x80 = 128, then FF for red.
TEST_P(ColorFromHexTest, ReadsComponentsByTrimmedLength)
{
    const HexCase c = GetParam();
    const QColor color = colorFromHex(QString::fromUtf8(c.text));
    EXPECT_EQ(color.red(), c.r) << c.text;
    EXPECT_EQ(color.green(), c.g) << c.text;
    EXPECT_EQ(color.blue(), c.b) << c.text;
    EXPECT_EQ(color.alpha(), c.a) << c.text;
}

// The name generator gives "case0", "case1" and so on, because the raw texts (spaces, '#', the
// empty string) cannot be test names.
INSTANTIATE_TEST_SUITE_P(Table, ColorFromHexTest,
                         ::testing::Values(HexCase{"#FFF", 255, 255, 255, 255},
                                           HexCase{"FF8800", 255, 136, 0, 255},
                                           HexCase{"80FF0000", 255, 0, 0, 128},
                                           HexCase{"  #00FF00  ", 0, 255, 0, 255},
                                           HexCase{"8057FF", 128, 87, 255, 255},
                                           // Six characters, nothing readable: black.
                                           HexCase{"GGGGGG", 0, 0, 0, 255},
                                           // Any other length: the near-invisible fallback.
                                           HexCase{"12345", 1, 1, 0, 1}, HexCase{"", 1, 1, 0, 1},
                                           // The prefix counts as characters: eight of them, alpha 0.
                                           HexCase{"0xFFFFFF", 255, 255, 255, 0},
                                           // Inner spaces stay: eight characters, only FF read.
                                           HexCase{"#FF 88 00", 0, 0, 255, 0}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// From the table: counts below 1000 print unchanged. From 1000 up, the count is divided by 1000
// and cut, not rounded, to one decimal, so 1299 gives 1.299 and prints "1.2k". There is no larger
// unit, so a million reads "1000.0k", and negative counts are never shortened.
TEST(CompactCountText, CutsThousandsToOneDecimal)
{
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"},           {999, "999"},         {1000, "1.0k"}, {1299, "1.2k"},
        {999999, "999.9k"}, {1000000, "1000.0k"}, {-5, "-5"},     {-123456, "-123456"},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(compactCountText(count), QString::fromUtf8(text)) << count;
}

// Items apply left to right. A later value replaces an earlier one, and an item without '='
// removes its key. So "a=1&a" ends empty while "a&a=1" keeps 1, and an empty name is still a key.
TEST(QueryItems, LaterItemsWinAndValuelessItemsRemove)
{
    auto map = [](const char* url) { return queryItemsDictionary(QUrl(QString::fromUtf8(url))); };
    EXPECT_EQ(map("tarrow://x?a=1&a=2"), (QVariantMap{{"a", "2"}}));
    EXPECT_EQ(map("tarrow://x?a=1&a"), QVariantMap{});
    EXPECT_EQ(map("tarrow://x?a&a=1"), (QVariantMap{{"a", "1"}}));
    EXPECT_EQ(map("tarrow://x"), QVariantMap{});
    EXPECT_EQ(map("tarrow://x?=x"), (QVariantMap{{"", "x"}}));
    // %2B decodes to a plus sign, not a space, and "empty=" keeps its key with an empty string.
    EXPECT_EQ(map("tarrow://reset-password?token=a%2Bb%20c&empty="),
              (QVariantMap{{"token", "a+b c"}, {"empty", ""}}));
}

// Only the largest level counts, and it lights the whole part of peak × 10 bars, held to 0..10:
// 0.35 lights 3, 0.95 lights 9, 3.0 lights 10. A NaN beside a number is passed over, and a NaN
// alone lights none.
TEST(LevelMeter, OnlyThePeakCountsAndNothingLightsBelowZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<QList<float>, int> cases[] = {
        {{}, 0},          {{0.0f, -1.0f}, 0}, {{0.1f}, 1},
        {{0.35f}, 3},     {{0.5f}, 5},        {{0.95f}, 9},
        {{1.0f}, 10},     {{3.0f}, 10},       {{0.0f, 0.72f, 0.1f}, 7},
        {{nan, 0.4f}, 4}, {{nan}, 0},
    };
    for (const auto& [levels, count] : cases)
        EXPECT_EQ(activeLevelBarCount(levels), count) << levels.size();
}

// progressPercent is current × 100 / total in integer arithmetic, so 2 of 3 gives 66. segmentWidth
// takes four-unit gaps between five segments: (100 − 4 × 4) / 5 = 16.8. With width 10 that is
// negative, so it is held at zero, and zero segments give zero instead of a division by zero.
TEST(ViewUtilities, ProgressPercentAndSegmentWidthStayInRange)
{
    EXPECT_EQ(ViewUtilities::progressPercent(3, 10), 30);
    EXPECT_EQ(ViewUtilities::progressPercent(2, 3), 66); // truncated
    EXPECT_EQ(ViewUtilities::progressPercent(5, 0), 0);
    EXPECT_EQ(ViewUtilities::progressPercent(15, 10), 150); // no upper limit
    EXPECT_DOUBLE_EQ(ViewUtilities::segmentWidth(100, 5, 4), 16.8);
    EXPECT_DOUBLE_EQ(ViewUtilities::segmentWidth(10, 5, 4), 0.0); // too narrow: zero, not negative
    EXPECT_DOUBLE_EQ(ViewUtilities::segmentWidth(100, 0, 4), 0.0);
}

// A view 100 high over content 500 high, scrolled to 200.
TEST(ViewUtilities, RevealedContentYMovesOnlyAsFarAsTheSpanNeeds)
{
    // A span in content coordinates (its top and height) and the contentY expected after revealing
    // it.
    struct Case
    {
        double top, height, expected;
        const char* what;
    } const cases[] = {
        {230, 20, 200, "already in sight: stays"},
        {280, 40, 220, "below: its bottom comes to the view's bottom"},
        {150, 20, 150, "above: its top comes to the view's top"},
        {250, 300, 250, "taller than the view: its top wins"},
        {-10, 20, 0, "above the content: not past the start"},
        {480, 40, 400, "past the content's end: not past the end"},
    };
    // Tracing the second case: the span runs 280..320, past the view's bottom edge at 300, so
    // contentY becomes 320 − 100 = 220. In the last case, 480 + 40 − 100 = 420 is capped at 500 −
    // 100 = 400.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ViewUtilities::revealedContentY(200, 100, 500, c.top, c.height), c.expected)
            << c.what;
    // Here the largest scroll, 60 − 100, is negative, so the result is held at 0.
    EXPECT_DOUBLE_EQ(ViewUtilities::revealedContentY(0, 100, 60, 40, 30), 0.0)
        << "content shorter than the view";
}

} // namespace
