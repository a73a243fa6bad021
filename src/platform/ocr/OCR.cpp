#include "platform/ocr/OCR.h"

#include "platform/ocr/OcrError.h"
#include "platform/ocr/internal/NameTagger.h"

#include <QSet>
#include <algorithm>
#include <memory>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace tarrow::OCR {

namespace {

const QString errorDomain = QStringLiteral("OCRError");

struct TesseractDeleter
{
    void operator()(tesseract::TessBaseAPI* api) const
    {
        api->End();
        delete api;
    }
};

bool skippedName(const QString& name)
{
    return name == u"OtherWord" || name == u"Other";
}

} // namespace

QString recognizeText(const QImage& image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw OcrError(errorDomain, 1, QStringLiteral("Failed to convert NSImage to CGImage"));
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);

    // One engine per call: recognition runs once per dictation on a pool thread, and an engine is
    // not safe to share between threads.
    // The engine asks for fixed thread teams that spin-wait for cores: on a busy machine one
    // recognition took 30x longer. Let the runtime size its teams by the free cores instead.
    omp_set_num_threads(1);
    omp_set_dynamic(1);
    std::unique_ptr<tesseract::TessBaseAPI, TesseractDeleter> api(new tesseract::TessBaseAPI);
    if (api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        throw RuntimeError(QStringLiteral("Text recognition is not available (no English model)."));
    api->SetPageSegMode(tesseract::PSM_AUTO);
    api->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    api->SetSourceResolution(96); // a screen, not a scan (else it guesses and says so on stderr)
    if (api->Recognize(nullptr) != 0)
        throw OcrError(errorDomain, 2, QStringLiteral("Failed to get text observations"));

    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!utf8) continue;
            const QString line = QString::fromUtf8(utf8.get()).trimmed();
            if (!line.isEmpty()) lines.append(line);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    return lines.join(u'\n');
}

QStringList extractProperNouns(const QString& text)
{
    QStringList names;
    for (const QString& token : nametagger::nameTokens(text))
        if (!skippedName(token) && !names.contains(token)) names.append(token);
    return names;
}

QStringList extractProperNounSet(const QString& text)
{
    QSet<QString> names;
    for (const QString& token : nametagger::nameTokens(text)) {
        if (skippedName(token)) continue;
        const QString cleaned = token.simplified();
        if (!cleaned.isEmpty()) names.insert(cleaned);
    }
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace tarrow::OCR
