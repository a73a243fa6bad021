/*
 * Implements the genz and excited transforms on top of the grapheme-aware styletext helpers.
 * applyGenZStyle runs the replacement table in order, strips a closing run of . ! ?, then
 * lower-cases everything. applyExcitedStyle splits at full stops and rejoins the pieces, putting
 * "!" instead of "." after pieces that hold an enthusiasm word until a length-based allowance is
 * spent.
 */
#include "pipeline/styles/RegexPresets.h"

#include "pipeline/styles/internal/StyleText.h"

namespace tarrow {

namespace {

// One table entry; from and to are UTF-16 literals with static storage, turned into QString on
// every call. Case in "to" does not matter, since the whole result is lower-cased last.
struct Replacement
{
    const char16_t* from;
    const char16_t* to;
    Qt::CaseSensitivity cs;
};

// Applied in this order, each to the result of the one before.
constexpr Replacement genZReplacements[] = {
    {u"let me know", u"lmk", Qt::CaseInsensitive},
    {u"to be honest", u"tbh", Qt::CaseInsensitive},
    {u"in my opinion", u"imo", Qt::CaseInsensitive},
    {u"not gonna lie", u"ngl", Qt::CaseInsensitive},
    {u"not going to lie", u"ngl", Qt::CaseInsensitive},
    {u"for real", u"fr", Qt::CaseInsensitive},
    {u"i don't know", u"idk", Qt::CaseInsensitive},
    {u"oh my god", u"omg", Qt::CaseInsensitive},
    {u"be right back", u"brb", Qt::CaseInsensitive},
    {u"by the way", u"btw", Qt::CaseInsensitive},
    {u"for your information", u"fyi", Qt::CaseInsensitive},
    {u"as soon as possible", u"asap", Qt::CaseInsensitive},
    {u"LOL", u"lol", Qt::CaseInsensitive},
    {u"LMAO", u"lmao", Qt::CaseSensitive},
    {u"let you know", u"lyk", Qt::CaseSensitive},
    {u"\u2014", u"", Qt::CaseSensitive},
    {u"\u2013", u"", Qt::CaseSensitive},
    {u";", u"", Qt::CaseSensitive},
    {u",", u"", Qt::CaseSensitive},
};

// Counts grapheme clusters of the whole text: 49 characters allow 2 marks, 50 to 149 allow 3, 150
// or more allow 4.
int exclamationAllowance(qsizetype characters)
{
    if (characters < 50) return 2;
    if (characters < 150) return 3;
    return 4;
}

// Substring match on an already lower-cased piece, so "Thanks" and "THANKS" match, and so does
// "greatly" through "great".
bool holdsEnthusiasm(const QString& lowered)
{
    for (const QString& word : RegexPresets::enthusiasmWords())
        if (styletext::containsText(lowered, word)) return true;
    return false;
}

} // namespace

const QStringList& RegexPresets::enthusiasmWords()
{
    static const QStringList words{
        QStringLiteral("thanks"),     QStringLiteral("thank you"),  QStringLiteral("amazing"),
        QStringLiteral("awesome"),    QStringLiteral("incredible"), QStringLiteral("fantastic"),
        QStringLiteral("wonderful"),  QStringLiteral("perfect"),    QStringLiteral("brilliant"),
        QStringLiteral("excellent"),  QStringLiteral("great"),      QStringLiteral("definitely"),
        QStringLiteral("absolutely"), QStringLiteral("totally")};
    return words;
}

QString RegexPresets::applyGenZStyle(const QString& text)
{
    QString result = text;
    for (const Replacement& r : genZReplacements)
        result = styletext::replaceAll(result, QString::fromUtf16(r.from), QString::fromUtf16(r.to), r.cs);
    // Runs after the replacements, so "By the way, thanks!" becomes "By the way thanks!", then
    // "btw thanks!", then "btw thanks" before lower-casing.
    result = styletext::removeTrailingRun(result, u".!?");
    // Locale-independent full lower-case mapping.
    return result.toLower();
}

QString RegexPresets::applyExcitedStyle(const QString& text)
{
    // The allowance comes from the length of the whole input, not from each sentence.
    const int allowance = exclamationAllowance(styletext::characterCount(text));
    const QStringList pieces = styletext::splitAtFullStops(text);
    const qsizetype last = pieces.size() - 1;
    QString result;
    int count = 0;
    bool exclamationsLeft = true;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        const QString trimmed = styletext::trimWhitespace(piece);
        // Whitespace-only pieces are dropped with the full stop after them: "a..b" splits into
        // "a", "", "b" and comes out as "a.b".
        if (trimmed.isEmpty()) continue;
        result += piece;
        // The last piece is whatever follows the final full stop. "Hello. Thanks" gives "Hello.
        // Thanks", with no mark added. A text ending in "." has an empty last piece, which the
        // check above skips.
        if (i == last) continue; // the last piece never gets punctuation
        if (exclamationsLeft && holdsEnthusiasm(trimmed.toLower())) {
            result += u'!';
            // Once the allowance is used up, later enthusiastic pieces get "." again.
            if (++count >= allowance) exclamationsLeft = false;
        } else {
            result += u'.';
        }
    }
    return result;
}

} // namespace tarrow
