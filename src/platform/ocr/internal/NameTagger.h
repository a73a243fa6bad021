#pragma once

#include <QString>
#include <QStringList>

namespace tarrow::nametagger {

// A small rule-based stand-in for a natural-language name tagger: a name is a run of capitalised
// words on one line (each joined by a single space or tab, the text between them kept), minus function words,
// days and months at its ends, and minus the first word of a sentence (a line counts as one), except
// when the run fills its line by itself.
// Returns the tokens in text order, with repeats.
QStringList nameTokens(const QString& text);

} // namespace tarrow::nametagger
