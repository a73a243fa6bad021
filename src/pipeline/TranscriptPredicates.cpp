/*
 * Recognises two kinds of transcript: junk from a recording without speech, and a command that
 * begins with a wake phrase. isWakePhraseCommand lowercases the transcript, strips its commas and
 * trims it. It then tests each entry of wakePhrases in order with startsWithWakePhrase, which
 * compares grapheme clusters normalised to form C, so composed and decomposed spellings of a
 * character match.
 */
#include "pipeline/TranscriptPredicates.h"

#include <QTextBoundaryFinder>

namespace tarrow {

namespace {
// Splits text at grapheme boundaries until toNextBoundary returns -1; the end > start test keeps
// any empty slice out of the list.
QStringList graphemes(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start) out << text.mid(start, end - start).normalized(QString::NormalizationForm_C);
        start = end;
    }
    return out;
}

// Space separators and the tab; line breaks are not trimmed.
bool isTrimmable(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
} // namespace

bool isJunkTranscript(const QString& transcript)
{
    const QString lower = transcript.toLower();
    // Only lowering is applied, so "YOU " is junk but " you" is not; a lone "*" both starts and
    // ends with "*" and counts as junk too.
    if (lower == QLatin1String("you") || lower == QLatin1String("you ")) return true;
    return lower.startsWith(QLatin1Char('*')) && lower.endsWith(QLatin1Char('*'));
}

bool startsWithWakePhrase(const QString& phrase, const QString& text)
{
    const QStringList p = graphemes(phrase);
    const QStringList t = graphemes(text);
    // Each phrase grapheme must equal the text's at the same index. A shorter text fails, while a
    // longer one matches whatever follows, so "hey taroted" begins with "hey taro".
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (i >= t.size()) return false;
        if (p[i] != t[i]) return false;
    }
    return true;
}

QString normalizeForWakePhrase(const QString& transcript)
{
    QString text = transcript.toLower();
    text.remove(QLatin1Char(','));
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmable(text[begin]))
        ++begin;
    while (end > begin && isTrimmable(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

const QStringList& wakePhrases()
{
    static const QStringList list = {
        QStringLiteral("hey tarrow"), QStringLiteral("hey tarot"),  QStringLiteral("hey taro"),
        QStringLiteral("hey tarow"),  QStringLiteral("hey terrow"), QStringLiteral("헤이 타로우"),
        QStringLiteral("嘿塔罗"),     QStringLiteral("ヘイタロー"), QStringLiteral("хей тарроу"),
        QStringLiteral("हे टैरो"),      QStringLiteral("hey tarrow"),
    };
    return list;
}

bool isWakePhraseCommand(const QString& transcript)
{
    const QString normalized = normalizeForWakePhrase(transcript);
    for (const QString& phrase : wakePhrases())
        if (startsWithWakePhrase(phrase, normalized)) return true;
    return false;
}

} // namespace tarrow
