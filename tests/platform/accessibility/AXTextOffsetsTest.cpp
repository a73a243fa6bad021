// Accessibility ranges count user-visible characters; AT-SPI counts code points, and Qt's bridge
// UTF-16 units. A combining accent, a Devanagari syllable and an emoji outside the basic plane each
// make the counts differ.
#include "platform/accessibility/AXTextOffsets.h"

#include <gtest/gtest.h>

using namespace tarrow;
using AXTextOffsets::Unit;

namespace {

const QString kCombining = QStringLiteral("e\u0301tude x"); // 8 code points, 7 characters
const QString kHindi = QStringLiteral("किताब x");          // "किताब" is 5 code points, 3 characters
const QString kEmoji = QString::fromUcs4(U"a\U0001F600b"); // 3 code points, 4 UTF-16 units
// A thumb with a skin tone: one character, 2 code points, 4 UTF-16 units.
const QString kToned = QString::fromUcs4(U"a\U0001F44D\U0001F3FDb");

TEST(AXTextOffsetsTest, OffsetsAndCharactersConvertBothWays)
{
    struct Case
    {
        const QString* text;
        Unit unit;
        qint64 offset;
        qint64 character;
    };
    const Case cases[] = {
        {&kCombining, Unit::codePoints, 0, 0}, {&kCombining, Unit::codePoints, 2, 1},
        {&kCombining, Unit::codePoints, 7, 6}, {&kCombining, Unit::codePoints, 8, 7},
        {&kHindi, Unit::codePoints, 5, 3},     {&kHindi, Unit::codePoints, 6, 4},
        {&kEmoji, Unit::codePoints, 2, 2},     {&kEmoji, Unit::codePoints, 3, 3},
        {&kEmoji, Unit::utf16, 1, 1},          {&kEmoji, Unit::utf16, 3, 2},
        {&kEmoji, Unit::utf16, 4, 3},          {&kToned, Unit::codePoints, 3, 2},
        {&kToned, Unit::utf16, 5, 2},          {&kCombining, Unit::utf16, 7, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text->toStdString() + (c.unit == Unit::utf16 ? " utf16 @" : " @") +
                     std::to_string(c.offset));
        EXPECT_EQ(AXTextOffsets::characterFromOffset(*c.text, c.offset, c.unit), c.character);
        EXPECT_EQ(AXTextOffsets::offsetFromCharacter(*c.text, c.character, c.unit), c.offset);
    }
    // Inside a cluster (between the e and its accent, or the halves of a surrogate pair) the
    // cluster is not yet before the caret.
    EXPECT_EQ(AXTextOffsets::characterFromOffset(kCombining, 1, Unit::codePoints), 0);
    EXPECT_EQ(AXTextOffsets::characterFromOffset(kEmoji, 2, Unit::utf16), 1);
    // Past the end: the whole text.
    EXPECT_EQ(AXTextOffsets::characterFromOffset(kCombining, 99, Unit::codePoints), 7);
    EXPECT_EQ(AXTextOffsets::offsetFromCharacter(kCombining, 99, Unit::codePoints), 8);
    EXPECT_EQ(AXTextOffsets::offsetFromCharacter(kToned, 99, Unit::utf16), 6);
}

TEST(AXTextOffsetsTest, RangesKeepTheirClusters)
{
    // Selecting "é" (two code points) is one character, and the character range maps back.
    EXPECT_EQ(AXTextOffsets::charactersFromOffsets(kCombining, {0, 2}, Unit::codePoints), (AXRange{0, 1}));
    EXPECT_EQ(AXTextOffsets::offsetsFromCharacters(kCombining, {0, 1}, Unit::codePoints), (AXRange{0, 2}));
    EXPECT_EQ(AXTextOffsets::offsetsFromCharacters(kHindi, {1, 1}, Unit::codePoints), (AXRange{2, 2}));
    EXPECT_EQ(AXTextOffsets::charactersFromOffsets(kHindi, {6, 0}, Unit::codePoints), (AXRange{4, 0}));
    EXPECT_EQ(AXTextOffsets::offsetsFromCharacters(kToned, {1, 2}, Unit::utf16), (AXRange{1, 5}));
    EXPECT_EQ(AXTextOffsets::charactersFromOffsets(kToned, {1, 4}, Unit::utf16), (AXRange{1, 1}));
}

} // namespace
