#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

namespace tarrow {

// On-device text recognition and name extraction. Stateless; every call may block and runs on a
// worker thread, never on the main thread.
namespace OCR {

// The text lines found in image, in reading order, joined with "\n"; "" when there is none.
// Throws OcrError ("OCRError" 1) for an image without pixels, ("OCRError" 2) when the recogniser
// gives no result, and RuntimeError when the recogniser cannot start (its library missing, or no
// English model). Uses one process-wide TextRecognizer.
QString recognizeText(const QImage& image);

// The recogniser, its shared library opened on the first recognition rather than at start-up: few
// runs read the screen, and the library brings dozens of others the rest of the program does not
// need. Safe to use from several threads.
class TextRecognizer
{
public:
    // library: the file name dlopen is given; empty for the one the program was built against.
    explicit TextRecognizer(QString library = {});
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // As recognizeText. A library that cannot be loaded fails every call with the same error.
    QString recognize(const QImage& image);

private:
    struct Api;
    const Api& api();

    QString m_library;
    std::once_flag m_loaded;
    std::unique_ptr<Api> m_api;
};

// Person, place and organisation names, in order of first appearance, without repeats.
QStringList extractProperNouns(const QString& text);
// The distinct names with white space tidied (trimmed, inner runs as one space), sorted ascending.
QStringList extractProperNounSet(const QString& text);

} // namespace OCR

} // namespace tarrow
