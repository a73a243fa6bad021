#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace tarrow {

// On-device text recognition and name extraction. Stateless; every call may block and runs on a
// worker thread, never on the main thread.
namespace OCR {

// The text lines found in image, in reading order, joined with "\n"; "" when there is none.
// Throws OcrError ("OCRError" 1) for an image without pixels, ("OCRError" 2) when the recogniser
// gives no result, and RuntimeError when the recogniser cannot start.
QString recognizeText(const QImage& image);

// Person, place and organisation names, in order of first appearance, without repeats.
QStringList extractProperNouns(const QString& text);
// The distinct names with white space tidied (trimmed, inner runs as one space), sorted ascending.
QStringList extractProperNounSet(const QString& text);

} // namespace OCR

} // namespace tarrow
