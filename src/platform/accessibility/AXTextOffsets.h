#pragma once

#include "platform/accessibility/AXTypes.h"

#include <QString>

namespace tarrow {

// Text ranges of the accessibility layer count user-visible characters (grapheme clusters: "é"
// written as e + combining accent is one, so is a Devanagari syllable), as the insertion code
// indexes text. A backend whose system counts otherwise (AT-SPI counts Unicode code points)
// converts with these, against the element's whole text.
namespace AXTextOffsets {

// The character index of a code-point offset; an offset inside a cluster counts that cluster as
// before it only when the offset is at its end. Offsets past the end give the character count.
qint64 characterFromCodePoint(const QString& text, qint64 codePoint);
// The code-point offset where the character at `index` starts (or the end of the text).
qint64 codePointFromCharacter(const QString& text, qint64 index);

// A range of code points as characters, and back; negative locations are kept as they are.
AXRange charactersFromCodePoints(const QString& text, AXRange codePoints);
AXRange codePointsFromCharacters(const QString& text, AXRange characters);

} // namespace AXTextOffsets
} // namespace tarrow
