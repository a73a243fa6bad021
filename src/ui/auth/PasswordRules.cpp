/*
 * Text tests for the password pages: grapheme counting, digit and symbol detection by Unicode
 * category, and a lower-cased NFC substring test. strength ranks a password from these.
 */
#include "ui/auth/PasswordRules.h"

#include <QList>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace tarrow::passwordrules {

int characterCount(const QString& text)
{
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each boundary after the start ends one grapheme: "ab" yields boundaries 1 and 2, so 2.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

namespace {
template <typename Test> bool anyScalar(const QString& text, Test test)
{
    // Works on code points, so a character outside the BMP has its own category rather than a
    // surrogate's.
    for (const uint scalar : text.toUcs4())
        if (test(QChar::category(scalar))) return true;
    return false;
}
} // namespace

bool hasNumberOrSymbol(const QString& password)
{
    // Only Nd counts as a number: "²" (No) is neither a digit nor in the symbol list below.
    if (anyScalar(password, [](QChar::Category c) { return c == QChar::Number_DecimalDigit; })) return true;
    return anyScalar(password, [](QChar::Category c) {
        // Letters, marks, spaces and separators fall to the default.
        switch (c) {
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
            return true;
        default:
            return false;
        }
    });
}

bool containsIgnoringCase(const QString& haystack, const QString& needle)
{
    if (needle.isEmpty()) return false;
    // Lower-cased first, then normalized, on both sides alike.
    const QString h = haystack.toLower().normalized(QString::NormalizationForm_C);
    const QString n = needle.toLower().normalized(QString::NormalizationForm_C);
    return h.contains(n);
}

QString emailNamePart(const QString& email)
{
    // Empty pieces are skipped: "@ana@x" gives "ana", and "@" alone gives an empty name part.
    const QStringList pieces = email.split(u'@', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.first();
}

QString strength(const QString& password, bool containsPersonalPart)
{
    if (password.isEmpty()) return QStringLiteral("Empty");
    if (characterCount(password) < 8) return QStringLiteral("Weak");
    // e.g. "abcdefgh" has no digit or symbol, so "Medium"; "abcdefg1" is "Strong" unless it holds
    // the personal part.
    if (!hasNumberOrSymbol(password) || containsPersonalPart) return QStringLiteral("Medium");
    return QStringLiteral("Strong");
}

NameParts splitFullName(const QString& fullName)
{
    qsizetype start = 0;
    // Only U+0020 is skipped; a tab stays part of the first name.
    while (start < fullName.size() && fullName.at(start) == u' ')
        ++start;
    if (start == fullName.size()) return {};
    const qsizetype space = fullName.indexOf(u' ', start);
    // e.g. "  Ana" gives {"Ana", ""}; "Ana  Lee" gives {"Ana", " Lee"}.
    if (space < 0) return {fullName.mid(start), QString()};
    return {fullName.mid(start, space - start), fullName.mid(space + 1)};
}

} // namespace tarrow::passwordrules
