#pragma once

#include "platform/accessibility/AXTypes.h"

#include <QString>

namespace tarrow {

// Text ranges of the accessibility layer count user-visible characters (grapheme clusters: "é"
// written as e + combining accent is one, so is a Devanagari syllable), as the insertion code
// indexes text. A backend whose system counts otherwise converts with these, against the element's
// whole text: AT-SPI counts Unicode code points, but some toolkits' bridges send UTF-16 units.
namespace AXTextOffsets {

enum class Unit { codePoints, utf16 };

// The character index of an offset; an offset inside a cluster counts that cluster as before it
// only when the offset is at its end. Offsets past the end give the character count.
qint64 characterFromOffset(const QString& text, qint64 offset, Unit unit);
// The offset where the character at `index` starts (or the end of the text).
qint64 offsetFromCharacter(const QString& text, qint64 index, Unit unit);

// A range of offsets as characters, and back; negative locations are kept as they are.
AXRange charactersFromOffsets(const QString& text, AXRange offsets, Unit unit);
AXRange offsetsFromCharacters(const QString& text, AXRange characters, Unit unit);

} // namespace AXTextOffsets
} // namespace tarrow
