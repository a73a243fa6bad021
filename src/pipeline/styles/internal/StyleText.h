#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Text operations the writing-style transforms are defined by. A "character" is a user-perceived
// character (extended grapheme cluster); plain searches never match part of one, and compare
// canonically equivalent characters as equal.
namespace tarrow::styletext {

// Number of user-perceived characters.
qsizetype characterCount(const QString& text);

// Every non-overlapping occurrence of needle, scanning from the start, replaced by replacement
// (inserted as is). Replaced text is never scanned again.
QString replaceAll(const QString& text, const QString& needle, const QString& replacement,
                   Qt::CaseSensitivity cs);

// Whether needle occurs in text, case-sensitive.
bool containsText(const QString& text, const QString& needle);

// Whether the last character of text is exactly suffix (one character).
bool endsWithCharacter(const QString& text, const QString& suffix);

// Removes what the regular expression "[<chars>]+$" matches with no options: the run of those
// characters that ends the text, or that stands just before one line break ending the text.
QString removeTrailingRun(const QString& text, QStringView chars);

// Removes space separators (Zs) and tabs, not line breaks, from both ends.
QString trimWhitespace(const QString& text);

// The pieces between full stops: n full stops give n + 1 pieces.
QStringList splitAtFullStops(const QString& text);

} // namespace tarrow::styletext
