/*
 * Makes dictated text fit the text around the caret of the focused element. textBeforeCaret reads
 * the element's value and selection range through the accessibility helpers. It splits the value
 * into grapheme clusters at the caret and cleans each side. It then moves clusters across when the
 * element's own character at the caret disagrees. adaptToContext takes those two sides and decides
 * the leading space, the case of the first letter, a closing sentence mark and a trailing space.
 * All helpers work on grapheme clusters, not UTF-16 units.
 */
#include "desktop/SmartInsertions.h"

#include "platform/foundation/Logger.h"
#include "platform/foundation/TextCharacters.h"

#include <QRegularExpression>

namespace tarrow {

namespace {

// A cluster passes when any one of its code points passes, so a letter with a combining mark, or
// "\r\n", is judged by each of its scalars.
bool anyScalar(const QString& ch, bool (*test)(char32_t))
{
    for (char32_t c : ch.toUcs4()) {
        if (test(c)) return true;
    }
    return false;
}

bool isLineBreakScalar(char32_t c)
{
    // LF, VT, FF, CR, NEL and the Unicode line and paragraph separators.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}
bool isWhiteSpaceScalar(char32_t c)
{
    // Tab plus the Unicode space separators; no line break falls in either set, so single scalars
    // are never both white space and a break.
    return c == 0x09 || QChar::category(c) == QChar::Separator_Space;
}
bool isSpaceOrBreakScalar(char32_t c)
{
    return isWhiteSpaceScalar(c) || isLineBreakScalar(c);
}

bool isLineBreak(const QString& ch)
{
    return anyScalar(ch, isLineBreakScalar);
}
bool isWhiteSpace(const QString& ch)
{
    return anyScalar(ch, isWhiteSpaceScalar);
}
bool isSpaceOrBreak(const QString& ch)
{
    return anyScalar(ch, isSpaceOrBreakScalar);
}

// Drops whole clusters from both ends while drop holds; the result is empty when every cluster is
// dropped. Example: "  hi \n" with isSpaceOrBreak gives "hi".
QString trimmed(const QString& text, bool (*drop)(const QString&))
{
    const QStringList chars = graphemeClusters(text);
    qsizetype first = 0, last = chars.size();
    while (first < last && drop(chars[first]))
        ++first;
    while (last > first && drop(chars[last - 1]))
        --last;
    return chars.mid(first, last - first).join(QString());
}

QString trimAll(const QString& text)
{
    return trimmed(text, isSpaceOrBreak);
}

QString firstCharacter(const QString& text)
{
    const QStringList chars = graphemeClusters(text);
    return chars.isEmpty() ? QString() : chars.first();
}

QString lastCharacter(const QString& text)
{
    const QStringList chars = graphemeClusters(text);
    return chars.isEmpty() ? QString() : chars.last();
}

bool isSentenceEnd(const QString& ch)
{
    // Only a cluster that is exactly ".", "!" or "?" counts; an ellipsis character does not.
    return ch == QLatin1String(".") || ch == QLatin1String("!") || ch == QLatin1String("?");
}

bool isUppercase(const QString& ch)
{
    // Only the first scalar of the cluster decides.
    const auto scalars = ch.toUcs4();
    return !scalars.isEmpty() && QChar::isUpper(scalars.first());
}

// The one leading-space rule, over facts the caller has at hand: text before the caret that ends in
// no space or break, and no line break right after the caret.
bool leadingSpaceNeeded(const QString& before, const QString& beforeLast, bool afterStartsWithBreak)
{
    return !before.isEmpty() && !isSpaceOrBreak(beforeLast) && !afterStartsWithBreak;
}

const QStringList kWordsLeftAsDictated{QStringLiteral("i"), QStringLiteral("i'm"), QStringLiteral("i'll"),
                                       QStringLiteral("i've"), QStringLiteral("i'd")};

} // namespace

QString SmartInsertions::adaptToContext(const QString& text, const QString& before, const QString& after)
{
    // Example: text "How are you." with before "Hello there" and after "" gives " how are you. ".
    // It is lowercased because before ends no sentence, gets a space because "e" precedes the
    // caret, keeps its full stop because nothing follows, and gains a trailing space.
    QString t = trimAll(text);
    if (t.isEmpty()) return t;
    // In a field that is blank around the caret, only the trimmed text is returned, with no case
    // or spacing changes.
    if (trimAll(before).isEmpty() && trimAll(after).isEmpty()) return t;

    const QString a0 = firstCharacter(after);
    const QString bLast = lastCharacter(before);
    const bool afterStartsWithBreak = !a0.isEmpty() && isLineBreak(a0);
    const bool afterStartsWithSpace = !a0.isEmpty() && isSpaceOrBreak(a0);
    const bool textFollows = !afterStartsWithBreak && !trimAll(after).isEmpty();
    const bool beforeEndsWithBreak = !bLast.isEmpty() && isLineBreak(bLast);
    // Before is trimmed of spaces and breaks first, so "Done. " still counts as a finished
    // sentence.
    const bool sentenceEnded = isSentenceEnd(lastCharacter(trimAll(before)));

    if (!sentenceEnded && !beforeEndsWithBreak && !afterStartsWithBreak && !before.isEmpty()) {
        const QStringList words = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty() && !kWordsLeftAsDictated.contains(words.first().toLower())) {
            const QString first = firstCharacter(t);
            // first.size() is in UTF-16 units, so the whole first cluster is replaced, even when
            // it spans several units.
            t = first.toLower() + t.mid(first.size());
        }
    }
    if (leadingSpaceNeeded(before, bLast, afterStartsWithBreak)) t.prepend(QLatin1Char(' '));

    // Only spaces and tabs are skipped here, so a line break after the caret becomes next itself.
    const QString next = firstCharacter(trimmed(after, isWhiteSpace));
    // Text ahead in lowercase continues the sentence, so a closing ".", "!" or "?" of the
    // insertion is removed; before "world", "Foo." becomes "foo".
    if (textFollows && !next.isEmpty() && !isUppercase(next) && isSentenceEnd(lastCharacter(t)))
        t.chop(lastCharacter(t).size());

    // No trailing space is added when after already opens with a space or break, or when the next
    // visible character is sentence punctuation, as when inserting just before ".".
    if (afterStartsWithSpace || isSentenceEnd(next)) return t;
    return t + QLatin1Char(' ');
}

bool SmartInsertions::needsLeadingSpace(const QString& before, const QString& after)
{
    const QString a0 = firstCharacter(after);
    // Applies the same rule as the leading-space step of adaptToContext.
    return leadingSpaceNeeded(before, lastCharacter(before), !a0.isEmpty() && isLineBreak(a0));
}

QString SmartInsertions::cleanText(const QString& value)
{
    // The zero-width characters are only logged here; being format characters, they fall outside
    // the kept classes below and are removed too.
    static const QRegularExpression zeroWidth(QStringLiteral("[\\x{200B}\\x{FEFF}\\x{200C}\\x{200D}]"));
    // Keeps letters, numbers, punctuation, separators, marks, currency symbols and whitespace.
    // Everything else is removed, for example emoji, math symbols such as "+", and non-whitespace
    // controls.
    static const QRegularExpression pattern(QStringLiteral("[^\\p{L}\\p{N}\\p{P}\\p{Z}\\p{M}\\p{Sc}\\s]"));
    if (value.contains(zeroWidth)) tlog(QStringLiteral("⚠️ Found zero-width characters in text!"));
    // With an invalid pattern the value is returned unchanged.
    if (!pattern.isValid()) return value;
    QString out = value;
    out.remove(pattern);
    return out;
}

int SmartInsertions::lineBreakCount(const QString& text)
{
    int count = 0;
    // Only clusters that are exactly "\n" or "\r" count; a "\r\n" pair forms one cluster and
    // matches neither.
    for (const QString& ch : graphemeClusters(text)) {
        if (ch == QLatin1String("\n") || ch == QLatin1String("\r")) ++count;
    }
    return count;
}

QCoro::Task<bool> SmartInsertions::caretCharacterMismatch(AXUIHelpers& ax, AXElement element, QString value,
                                                          qint64 start)
{
    const QStringList chars = graphemeClusters(value);
    // Checked only when the value has a line break and 1 ≤ start ≤ cluster count. Otherwise, or
    // when the element's character cannot be read, there is no mismatch. value is taken by value
    // so it lives in the coroutine frame across the co_await.
    if (!value.contains(QLatin1Char('\n')) || start <= 0 || chars.size() < start) co_return false;
    auto ownRead = ax.stringForRange(element, start - 1, 1);
    const auto own = co_await std::move(ownRead);
    if (!own || own->isEmpty()) co_return false;
    // Compares the element's own character just before the caret with cluster start-1 of the value
    // as it was read.
    co_return firstCharacter(*own) != chars[start - 1];
}

QCoro::Task<SmartInsertions::Around> SmartInsertions::textBeforeCaret(AXUIHelpers& ax)
{
    tlog(QStringLiteral("Getting cursor before and after."));
    auto focusRead = ax.focusedElement();
    const auto element = co_await std::move(focusRead);
    // Any failure to find a focused text element or its value gives ("", "").
    if (!element) co_return Around{};
    auto roleRead = ax.textElementRole(*element);
    if (!co_await std::move(roleRead)) co_return Around{};
    auto valueRead = ax.elementValue(*element);
    const auto raw = co_await std::move(valueRead);
    if (!raw) co_return Around{};
    const QString value = cleanText(*raw);

    auto selectionRead = ax.directAttribute(*element, QStringLiteral("AXSelectedTextRange"));
    const AXResult selection = co_await std::move(selectionRead);
    const auto* range = std::get_if<AXRange>(&selection.value);
    if (selection.error != AXError::success || !range) {
        tlog(QStringLiteral("Could not get cursor position!"));
        // Without a caret range the whole cleaned value counts as before and after is empty.
        co_return Around{value, QString()};
    }
    // The range counts the characters of the element's own text: split that, then clean each side.
    const QStringList chars = graphemeClusters(*raw);
    const qint64 n = chars.size();
    // A negative location is clamped to 0, and end is never before start; both are clamped to the
    // cluster count below.
    const qint64 start = std::max<qint64>(range->location, 0);
    const qint64 end = std::max(range->location + range->length, start);
    // The range counts clusters of the raw value, so the split happens before cleaning: cleaning
    // first could remove clusters and shift every index.
    QString before = cleanText(chars.mid(0, std::min(start, n)).join(QString()));
    // after is kept as clusters so whole characters can be moved to before below.
    QStringList afterChars = graphemeClusters(cleanText(chars.mid(std::min(end, n)).join(QString())));

    auto mismatch = caretCharacterMismatch(ax, *element, *raw, start);
    if (co_await std::move(mismatch)) {
        const int k = lineBreakCount(before);
        // On a mismatch, one cluster per line break in before is moved from after to before.
        // Example: with 2 breaks and after "abc", before gains "ab" and after keeps "c".
        if (k > 0 && !afterChars.isEmpty()) {
            const qsizetype moved = std::min<qsizetype>(k, afterChars.size());
            before += afterChars.mid(0, moved).join(QString());
            afterChars = afterChars.mid(moved);
        }
    }
    co_return Around{before, afterChars.join(QString())};
}

} // namespace tarrow
