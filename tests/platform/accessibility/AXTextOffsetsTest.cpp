// Accessibility ranges count user-visible characters; AT-SPI counts code points. A combining accent,
// a Devanagari syllable and an emoji outside the basic plane each make the two counts differ.
#include "platform/accessibility/AXTextOffsets.h"

#include <gtest/gtest.h>

using namespace tarrow;

namespace {

const QString kCombining = QStringLiteral("e\u0301tude x"); // 8 code points, 7 characters
const QString kHindi = QStringLiteral("किताब x");          // "किताब" is 5 code points, 3 characters
const QString kEmoji = QString::fromUcs4(U"a\U0001F600b"); // 3 code points, 4 UTF-16 units

TEST(AXTextOffsetsTest, CodePointsAndCharactersConvertBothWays)
{
    struct Case
    {
        const QString* text;
        qint64 codePoint;
        qint64 character;
    };
    const Case cases[] = {
        {&kCombining, 0, 0}, {&kCombining, 2, 1}, {&kCombining, 7, 6}, {&kCombining, 8, 7},
        {&kHindi, 5, 3},     {&kHindi, 6, 4},     {&kEmoji, 2, 2},     {&kEmoji, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text->toStdString() + " @" + std::to_string(c.codePoint));
        EXPECT_EQ(AXTextOffsets::characterFromCodePoint(*c.text, c.codePoint), c.character);
        EXPECT_EQ(AXTextOffsets::codePointFromCharacter(*c.text, c.character), c.codePoint);
    }
    // Inside a cluster (between the e and its accent) the cluster is not yet before the caret.
    EXPECT_EQ(AXTextOffsets::characterFromCodePoint(kCombining, 1), 0);
    // Past the end: the whole text.
    EXPECT_EQ(AXTextOffsets::characterFromCodePoint(kCombining, 99), 7);
    EXPECT_EQ(AXTextOffsets::codePointFromCharacter(kCombining, 99), 8);
}

TEST(AXTextOffsetsTest, RangesKeepTheirClusters)
{
    // Selecting "é" (two code points) is one character, and the character range maps back.
    EXPECT_EQ(AXTextOffsets::charactersFromCodePoints(kCombining, {0, 2}), (AXRange{0, 1}));
    EXPECT_EQ(AXTextOffsets::codePointsFromCharacters(kCombining, {0, 1}), (AXRange{0, 2}));
    EXPECT_EQ(AXTextOffsets::codePointsFromCharacters(kHindi, {1, 1}), (AXRange{2, 2}));
    EXPECT_EQ(AXTextOffsets::charactersFromCodePoints(kHindi, {6, 0}), (AXRange{4, 0}));
}

} // namespace
