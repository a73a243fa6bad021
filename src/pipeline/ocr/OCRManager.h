#pragma once

#include <QFuture>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace tarrow {

class ScreenCapture;
class UserPreferences;

// Screen text for the dictation in progress: the focused window's picture, its recognised text and
// the names found in it. Every capture first clears the previous dictation's values, so the pipeline
// never reads another dictation's screen; text and names change together.
class OCRManager
{
public:
    using Recognizer = std::function<QString(const QImage&)>;

    struct ScreenText
    {
        std::optional<QString> text;
        std::optional<QStringList> glossary;
    };

    // recognizer defaults to OCR::recognizeText; pool defaults to the global thread pool.
    OCRManager(UserPreferences& preferences, ScreenCapture& capture, Recognizer recognizer = {},
               QThreadPool* pool = nullptr);
    ~OCRManager(); // waits for captures still running

    // Main thread. Clears the values, then (when "ocrEnabled" is on and capture is allowed) captures
    // and recognises on a pool thread. Never fails; the caller need not wait for the future.
    QFuture<void> captureScreenText();

    std::optional<QImage> currentOCRImage() const;
    std::optional<QString> currentOCRText() const;
    std::optional<QStringList> currentOCRGlossary() const;
    // Text and names of one capture, read together.
    ScreenText currentScreenText() const;

private:
    struct State;
    static void runCapture(std::shared_ptr<State> state, ScreenCapture* capture, Recognizer recognizer,
                           quint64 generation, bool contextAwareness);

    UserPreferences& m_preferences;
    ScreenCapture& m_capture;
    Recognizer m_recognizer;
    QThreadPool* m_pool;
    std::shared_ptr<State> m_state;
    QList<QFuture<void>> m_running;
};

} // namespace tarrow
