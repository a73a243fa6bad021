#include "pipeline/styles/internal/StyleText.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace tarrow::styletext {

namespace {

struct Cluster
{
    qsizetype start;
    qsizetype length;
};

QList<Cluster> clusters(const QString& text)
{
    QList<Cluster> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        finder.setPosition(start);
        qsizetype end = finder.toNextBoundary();
        if (end <= start) end = text.size();
        out.append({start, end - start});
        start = end;
    }
    return out;
}

// The comparison form of one character: canonical decomposition, case-folded when asked. ASCII
// characters (the common case) skip normalisation.
QString clusterKey(QStringView cluster, Qt::CaseSensitivity cs)
{
    if (cluster.size() == 1 && cluster.front().unicode() < 0x80) {
        const QChar c = cluster.front();
        return cs == Qt::CaseInsensitive ? QString(c.toCaseFolded()) : QString(c);
    }
    QString key = cluster.toString().normalized(QString::NormalizationForm_D);
    if (cs == Qt::CaseInsensitive) key = key.toCaseFolded().normalized(QString::NormalizationForm_D);
    return key;
}

QStringList keys(const QString& text, const QList<Cluster>& parts, Qt::CaseSensitivity cs)
{
    QStringList out;
    out.reserve(parts.size());
    for (const Cluster& c : parts)
        out.append(clusterKey(QStringView(text).mid(c.start, c.length), cs));
    return out;
}

// Index of the first cluster at or after from where needle's keys start, or -1.
qsizetype findKeys(const QStringList& hay, const QStringList& needle, qsizetype from)
{
    if (needle.isEmpty()) return -1;
    for (qsizetype i = from; i + needle.size() <= hay.size(); ++i) {
        qsizetype j = 0;
        while (j < needle.size() && hay[i + j] == needle[j])
            ++j;
        if (j == needle.size()) return i;
    }
    return -1;
}

bool isLineTerminator(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// In ASCII text every character is one code unit (CR LF aside, which no needle contains) and has no
// other canonical form, so Qt's own search gives the same answer, much faster.
bool isAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

bool isWhitespace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

qsizetype characterCount(const QString& text)
{
    return clusters(text).size();
}

QString replaceAll(const QString& text, const QString& needle, const QString& replacement,
                   Qt::CaseSensitivity cs)
{
    if (text.isEmpty() || needle.isEmpty()) return text;
    if (isAscii(text) && isAscii(needle)) {
        QString out;
        qsizetype from = 0;
        for (qsizetype at = text.indexOf(needle, 0, cs); at >= 0; at = text.indexOf(needle, from, cs)) {
            out += QStringView(text).mid(from, at - from);
            out += replacement;
            from = at + needle.size();
        }
        if (from == 0) return text;
        out += QStringView(text).mid(from);
        return out;
    }
    const QList<Cluster> parts = clusters(text);
    const QStringList hay = keys(text, parts, cs);
    const QStringList pattern = keys(needle, clusters(needle), cs);
    QString out;
    qsizetype copied = 0; // clusters already handled
    for (qsizetype at = findKeys(hay, pattern, 0); at >= 0; at = findKeys(hay, pattern, copied)) {
        const qsizetype from = copied < parts.size() ? parts[copied].start : text.size();
        out += QStringView(text).mid(from, parts[at].start - from);
        out += replacement;
        copied = at + pattern.size();
    }
    if (copied == 0) return text;
    if (copied < parts.size()) out += QStringView(text).mid(parts[copied].start);
    return out;
}

bool containsText(const QString& text, const QString& needle)
{
    if (isAscii(text) && isAscii(needle)) return text.contains(needle);
    const QList<Cluster> parts = clusters(text);
    return findKeys(keys(text, parts, Qt::CaseSensitive), keys(needle, clusters(needle), Qt::CaseSensitive),
                    0) >= 0;
}

bool endsWithCharacter(const QString& text, const QString& suffix)
{
    const QList<Cluster> parts = clusters(text);
    if (parts.isEmpty()) return false;
    const Cluster last = parts.back();
    return clusterKey(QStringView(text).mid(last.start, last.length), Qt::CaseSensitive) ==
           clusterKey(suffix, Qt::CaseSensitive);
}

QString removeTrailingRun(const QString& text, QStringView chars)
{
    // Without the multi-line option "$" matches at the very end and just before one final line
    // break (CR LF counting as one). The run in the set is unique, so the leftmost match is the
    // whole run ending there.
    qsizetype end = text.size();
    if (text.endsWith(u"\r\n"))
        end -= 2;
    else if (!text.isEmpty() && isLineTerminator(text.back().unicode()))
        end -= 1;
    qsizetype start = end;
    while (start > 0 && chars.contains(text[start - 1]))
        --start;
    if (start == end) return text;
    return text.left(start) + QStringView(text).mid(end);
}

QString trimWhitespace(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespace(text[begin]))
        ++begin;
    while (end > begin && isWhitespace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QStringList splitAtFullStops(const QString& text)
{
    QStringList pieces;
    qsizetype pieceStart = 0;
    for (const Cluster& c : clusters(text)) {
        if (c.length == 1 && text[c.start] == u'.') {
            pieces.append(text.mid(pieceStart, c.start - pieceStart));
            pieceStart = c.start + 1;
        }
    }
    pieces.append(text.mid(pieceStart));
    return pieces;
}

} // namespace tarrow::styletext
