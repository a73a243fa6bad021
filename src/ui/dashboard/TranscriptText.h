#pragma once

#include <QString>

class QDateTime;
class QLocale;

namespace tarrow {

// What a history row shows in place of its text.
enum class TranscriptRowKind { text, failed, silent };

// The marker the pipeline saves for a dictation whose transcription failed.
inline const QString transcriptionFailedMarker = QStringLiteral("ERROR_TRANSCRIBING");

TranscriptRowKind transcriptRowKind(const QString& text);
// User-perceived characters (grapheme clusters), so an emoji or a combined accent counts once.
qsizetype graphemeCount(const QString& text);
// "Show more" is offered past 150 characters or for a text with a line feed.
bool needsShowMore(const QString& text);
// "Jan 1, 2001 at 09:15": a fixed date pattern and the locale's short time, without seconds even
// where the locale's short time has them (the C locale's does).
QString transcriptDateText(const QDateTime& local, const QLocale& locale);

} // namespace tarrow
