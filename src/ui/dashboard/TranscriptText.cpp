/*
 * Works out what a history row shows from its text and date: its kind, its length in grapheme
 * clusters, whether it needs "show more", and the date line.
 */
#include "ui/dashboard/TranscriptText.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace tarrow {

TranscriptRowKind transcriptRowKind(const QString& text)
{
    if (text == transcriptionFailedMarker) return TranscriptRowKind::failed;
    if (text.isEmpty()) return TranscriptRowKind::silent;
    return TranscriptRowKind::text;
}

qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool needsShowMore(const QString& text)
{
    if (transcriptRowKind(text) != TranscriptRowKind::text) return false;
    if (text.contains(QLatin1Char('\n'))) return true;
    // Cheap bounds first: the UTF-16 length is at least the cluster count.
    if (text.size() <= 150) return false;
    return graphemeCount(text) > 150;
}

QString transcriptDateText(const QDateTime& local, const QLocale& locale)
{
    // Drops the seconds field along with its separator, so "HH:mm:ss" becomes "HH:mm".
    static const QRegularExpression seconds(QStringLiteral("[:.]?s{1,2}"));
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    timeFormat.remove(seconds);
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(" at ") +
           locale.toString(local.time(), timeFormat.trimmed());
}

} // namespace tarrow
