/*
 * Captures the focused window and recognises its text on a thread pool, keeping the latest image,
 * text and proper-noun glossary in shared, mutex-guarded state. Each request bumps a generation
 * number and clears the old results; a background run writes only while its generation is still
 * current, so a slower older run cannot overwrite a newer one. Readers copy the state under the
 * lock.
 */
#include "pipeline/ocr/OCRManager.h"

#include "platform/foundation/Errors.h"
#include "platform/foundation/Logger.h"
#include "platform/ocr/OCR.h"
#include "platform/ocr/ScreenCapture.h"
#include "preferences/UserPreferences.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace tarrow {

struct OCRManager::State
{
    mutable QMutex mutex;
    quint64 generation = 0; // the capture allowed to write; an older one's results are dropped
    std::optional<QImage> image;
    ScreenText screenText;
};

OCRManager::OCRManager(UserPreferences& preferences, ScreenCapture& capture, Recognizer recognizer,
                       QThreadPool* pool)
    : m_preferences(preferences), m_capture(capture),
      m_recognizer(recognizer ? std::move(recognizer) : Recognizer(&OCR::recognizeText)),
      m_pool(pool ? pool : QThreadPool::globalInstance()), m_state(std::make_shared<State>())
{
}

OCRManager::~OCRManager()
{
    // Blocks until every started capture ends, since runCapture reaches the capture object through
    // a raw pointer.
    for (QFuture<void>& f : m_running)
        f.waitForFinished();
}

QFuture<void> OCRManager::captureScreenText()
{
    // Drops finished futures so the list holds only captures still running.
    m_running.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
    quint64 generation = 0;
    {
        QMutexLocker lock(&m_state->mutex);
        // Bumped and cleared even when OCR is off, so readers then see empty results and any run
        // still in flight stops writing.
        generation = ++m_state->generation;
        m_state->image.reset();
        m_state->screenText = {};
    }
    const Preferences& settings = m_preferences.preferences();
    if (!settings.ocrEnabled) return QtFuture::makeReadyFuture();
    // The state travels by shared pointer, so a run can still write after this call has returned.
    QFuture<void> future = QtConcurrent::run(m_pool, &OCRManager::runCapture, m_state, &m_capture,
                                             m_recognizer, generation, settings.contextAwareness);
    m_running.append(future);
    return future;
}

void OCRManager::runCapture(std::shared_ptr<State> state, ScreenCapture* capture, Recognizer recognizer,
                            quint64 generation, bool contextAwareness)
{
    // Reads the generation without locking; it is only called with the mutex held.
    const auto current = [&] { return state->generation == generation; };
    if (!capture->preflightAccess()) return; // access is asked for by the settings page, not here
    std::optional<QImage> image = capture->captureFocusedWindow();
    if (!image || image->isNull()) return;
    {
        QMutexLocker lock(&state->mutex);
        if (!current()) return;
        state->image = *image;
    }
    QString text;
    try {
        text = recognizer(*image);
    } catch (const Error& e) {
        tlog(QStringLiteral("OCR Error: ") + e.localizedDescription());
        return;
    } catch (const std::exception& e) {
        tlog(QStringLiteral("OCR Error: ") + QString::fromUtf8(e.what()));
        return;
    }
    QStringList names = contextAwareness ? OCR::extractProperNouns(text) : QStringList();
    QMutexLocker lock(&state->mutex);
    if (!current()) return;
    state->screenText = {std::move(text), std::move(names)};
}

std::optional<QImage> OCRManager::currentOCRImage() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->image;
}

std::optional<QString> OCRManager::currentOCRText() const
{
    return currentScreenText().text;
}

std::optional<QStringList> OCRManager::currentOCRGlossary() const
{
    return currentScreenText().glossary;
}

OCRManager::ScreenText OCRManager::currentScreenText() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->screenText;
}

} // namespace tarrow
