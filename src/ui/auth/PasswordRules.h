#pragma once

#include <QString>

namespace tarrow::passwordrules {

// User-perceived characters (extended grapheme clusters).
int characterCount(const QString& text);
// A decimal digit (Nd) anywhere, else a punctuation or symbol scalar.
bool hasNumberOrSymbol(const QString& password);
// Substring test after Unicode lower-casing, both sides in NFC so canonically equal texts match.
// An empty needle never matches.
bool containsIgnoringCase(const QString& haystack, const QString& needle);
// The first non-empty piece of the address split at "@" (empty when there is none).
QString emailNamePart(const QString& email);
// "Empty", "Weak", "Medium" or "Strong"; containsPersonalPart is the page's name/e-mail test.
QString strength(const QString& password, bool containsPersonalPart);

// The full name split once at U+0020: leading spaces skipped, the rest after the first word kept
// exactly as typed.
struct NameParts
{
    QString firstName;
    QString lastName;
};
NameParts splitFullName(const QString& fullName);

} // namespace tarrow::passwordrules
