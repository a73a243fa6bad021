#include "platform/ocr/OCR.h"

#include "platform/ocr/OcrError.h"
#include "platform/ocr/internal/NameTagger.h"

#include <QSet>
#include <algorithm>
#include <dlfcn.h>
#include <tesseract/capi.h>
#include <type_traits>

namespace tarrow::OCR {

namespace {

const QString errorDomain = QStringLiteral("OCRError");

bool skippedName(const QString& name)
{
    return name == u"OtherWord" || name == u"Other";
}

} // namespace

// The few entry points of the recogniser's C interface, looked up once.
struct TextRecognizer::Api
{
    QString error; // why the library cannot be used; empty once every entry point is found
    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIEnd) end = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;
    decltype(&TessBaseAPIInit2) init = nullptr;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode = nullptr;
    decltype(&TessBaseAPISetImage) setImage = nullptr;
    decltype(&TessBaseAPISetSourceResolution) setSourceResolution = nullptr;
    decltype(&TessBaseAPIRecognize) recognize = nullptr;
    decltype(&TessBaseAPIGetIterator) iterator = nullptr;
    decltype(&TessResultIteratorGetUTF8Text) lineText = nullptr;
    decltype(&TessResultIteratorNext) next = nullptr;
    decltype(&TessResultIteratorDelete) deleteIterator = nullptr;
    decltype(&TessDeleteText) deleteText = nullptr;
    // The OpenMP runtime the library brings, when it was built with one.
    void (*setThreadCount)(int) = nullptr;
    void (*setDynamicThreads)(int) = nullptr;
};

TextRecognizer::TextRecognizer(QString library)
    : m_library(library.isEmpty() ? QStringLiteral(TARROW_TESSERACT_LIBRARY) : std::move(library))
{
}

TextRecognizer::~TextRecognizer() = default;

const TextRecognizer::Api& TextRecognizer::api()
{
    std::call_once(m_loaded, [this] {
        auto api = std::make_unique<Api>();
        // Never closed: the OpenMP runtime it brings keeps worker threads running its code.
        void* handle = dlopen(m_library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = dlerror();
            api->error = reason ? QString::fromLocal8Bit(reason) : m_library;
            m_api = std::move(api);
            return;
        }
        const auto find = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
            if (!slot && api->error.isEmpty())
                api->error = m_library + QStringLiteral(" has no ") + QString::fromLatin1(name);
        };
        find(api->create, "TessBaseAPICreate");
        find(api->end, "TessBaseAPIEnd");
        find(api->destroy, "TessBaseAPIDelete");
        find(api->init, "TessBaseAPIInit2");
        find(api->setPageSegMode, "TessBaseAPISetPageSegMode");
        find(api->setImage, "TessBaseAPISetImage");
        find(api->setSourceResolution, "TessBaseAPISetSourceResolution");
        find(api->recognize, "TessBaseAPIRecognize");
        find(api->iterator, "TessBaseAPIGetIterator");
        find(api->lineText, "TessResultIteratorGetUTF8Text");
        find(api->next, "TessResultIteratorNext");
        find(api->deleteIterator, "TessResultIteratorDelete");
        find(api->deleteText, "TessDeleteText");
        // Looked up through the library's own dependencies: the runtime it will use.
        api->setThreadCount = reinterpret_cast<void (*)(int)>(dlsym(handle, "omp_set_num_threads"));
        api->setDynamicThreads = reinterpret_cast<void (*)(int)>(dlsym(handle, "omp_set_dynamic"));
        m_api = std::move(api);
    });
    return *m_api;
}

QString TextRecognizer::recognize(const QImage& image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw OcrError(errorDomain, 1, QStringLiteral("Failed to convert NSImage to CGImage"));
    const Api& tess = api();
    if (!tess.error.isEmpty())
        throw RuntimeError(QStringLiteral("Text recognition is not available (") + tess.error + u')');
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);

    // One engine per call: recognition runs once per dictation on a pool thread, and an engine is
    // not safe to share between threads.
    // The engine asks for fixed thread teams that spin-wait for cores: on a busy machine one
    // recognition took 30x longer. Let the runtime size its teams by the free cores instead.
    if (tess.setThreadCount && tess.setDynamicThreads) {
        tess.setThreadCount(1);
        tess.setDynamicThreads(1);
    }
    const auto endEngine = [&tess](TessBaseAPI* engine) {
        tess.end(engine);
        tess.destroy(engine);
    };
    std::unique_ptr<TessBaseAPI, decltype(endEngine)> engine(tess.create(), endEngine);
    if (!engine || tess.init(engine.get(), nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        throw RuntimeError(QStringLiteral("Text recognition is not available (no English model)."));
    tess.setPageSegMode(engine.get(), tesseract::PSM_AUTO);
    tess.setImage(engine.get(), gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    // A screen, not a scan: without it the engine guesses and says so on stderr.
    tess.setSourceResolution(engine.get(), 96);
    if (tess.recognize(engine.get(), nullptr) != 0)
        throw OcrError(errorDomain, 2, QStringLiteral("Failed to get text observations"));

    QStringList lines;
    const auto deleteIterator = [&tess](TessResultIterator* it) { tess.deleteIterator(it); };
    std::unique_ptr<TessResultIterator, decltype(deleteIterator)> it(tess.iterator(engine.get()),
                                                                     deleteIterator);
    if (it) {
        do {
            char* utf8 = tess.lineText(it.get(), tesseract::RIL_TEXTLINE);
            if (!utf8) continue;
            const QString line = QString::fromUtf8(utf8).trimmed();
            tess.deleteText(utf8);
            if (!line.isEmpty()) lines.append(line);
        } while (tess.next(it.get(), tesseract::RIL_TEXTLINE));
    }
    return lines.join(u'\n');
}

QString recognizeText(const QImage& image)
{
    static TextRecognizer recognizer;
    return recognizer.recognize(image);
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
