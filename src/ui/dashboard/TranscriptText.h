#pragma once

#include <QString>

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

} // namespace tarrow
