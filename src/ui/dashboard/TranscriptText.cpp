#include "ui/dashboard/TranscriptText.h"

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
    while (finder.toNextBoundary() != -1) ++count;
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

} // namespace tarrow
