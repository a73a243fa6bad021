/*
 * Converts between backend offsets (code points or UTF-16 units) and grapheme-cluster indices.
 * Each lookup walks the grapheme boundaries from the start of the text. walkClusters reports the
 * running cluster count and unit offset at each boundary, and the visitor stops the walk by
 * returning false. The range conversions convert each end separately.
 */
#include "platform/accessibility/AXTextOffsets.h"

#include <QTextBoundaryFinder>

namespace tarrow::AXTextOffsets {

namespace {
// Every grapheme boundary after the start, with the character count and the offset in unit there.
template <typename Visit> void walkClusters(const QString& text, Unit unit, Visit visit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    qint64 offset = 0, characters = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype to = finder.position();
        // In code points a surrogate pair counts once. For "a😀" the boundaries fall at UTF-16
        // offsets 1 and 3, or code-point offsets 1 and 2.
        if (unit == Unit::utf16)
            offset += to - from;
        else
            for (qsizetype i = from; i < to; ++i)
                if (!text.at(i).isLowSurrogate()) ++offset;
        from = to;
        if (!visit(++characters, offset)) return;
    }
}
} // namespace

qint64 characterFromOffset(const QString& text, qint64 offset, Unit unit)
{
    // Zero and negative offsets are returned unchanged.
    if (offset <= 0) return offset;
    qint64 result = 0;
    walkClusters(text, unit, [&](qint64 characters, qint64 at) {
        if (at > offset) return false;
        result = characters;
        return at < offset;
    });
    return result;
}

qint64 offsetFromCharacter(const QString& text, qint64 index, Unit unit)
{
    if (index <= 0) return index;
    qint64 result = 0;
    walkClusters(text, unit, [&](qint64 characters, qint64 at) {
        // An index past the last character leaves the end offset of the text; empty text gives 0.
        result = at;
        return characters < index;
    });
    return result;
}

AXRange charactersFromOffsets(const QString& text, AXRange offsets, Unit unit)
{
    const qint64 start = characterFromOffset(text, offsets.location, unit);
    const qint64 end = characterFromOffset(text, offsets.location + offsets.length, unit);
    // If the end converts to less than the start (a negative length, say), the length is clamped
    // to 0.
    return {start, std::max<qint64>(end - start, 0)};
}

AXRange offsetsFromCharacters(const QString& text, AXRange characters, Unit unit)
{
    const qint64 start = offsetFromCharacter(text, characters.location, unit);
    const qint64 end = offsetFromCharacter(text, characters.location + characters.length, unit);
    return {start, std::max<qint64>(end - start, 0)};
}

} // namespace tarrow::AXTextOffsets
