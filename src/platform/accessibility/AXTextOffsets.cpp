#include "platform/accessibility/AXTextOffsets.h"

#include <QTextBoundaryFinder>

namespace tarrow::AXTextOffsets {

namespace {
// UTF-16 positions of every grapheme boundary after the start, with the code-point count at each.
template <typename Visit> void walkClusters(const QString& text, Visit visit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    qint64 codePoints = 0, characters = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype to = finder.position();
        for (qsizetype i = from; i < to; ++i)
            if (!text.at(i).isLowSurrogate()) ++codePoints;
        from = to;
        if (!visit(++characters, codePoints)) return;
    }
}
} // namespace

qint64 characterFromCodePoint(const QString& text, qint64 codePoint)
{
    if (codePoint <= 0) return codePoint;
    qint64 result = 0;
    walkClusters(text, [&](qint64 characters, qint64 codePoints) {
        if (codePoints > codePoint) return false;
        result = characters;
        return codePoints < codePoint;
    });
    return result;
}

qint64 codePointFromCharacter(const QString& text, qint64 index)
{
    if (index <= 0) return index;
    qint64 result = 0;
    walkClusters(text, [&](qint64 characters, qint64 codePoints) {
        result = codePoints;
        return characters < index;
    });
    return result;
}

AXRange charactersFromCodePoints(const QString& text, AXRange codePoints)
{
    const qint64 start = characterFromCodePoint(text, codePoints.location);
    const qint64 end = characterFromCodePoint(text, codePoints.location + codePoints.length);
    return {start, std::max<qint64>(end - start, 0)};
}

AXRange codePointsFromCharacters(const QString& text, AXRange characters)
{
    const qint64 start = codePointFromCharacter(text, characters.location);
    const qint64 end = codePointFromCharacter(text, characters.location + characters.length);
    return {start, std::max<qint64>(end - start, 0)};
}

} // namespace tarrow::AXTextOffsets
